/*
 * Tests how AppFileManager chooses and lays out the data folder, and the JSON preference stores
 * built on it. PrefsFixture gives each test its own temporary folder with data, cache and tmp
 * candidates. UserPreferences writes and reads preferences.json there and migrates the language.
 * Any file it cannot read in full is moved aside as preferences.json.corrupt-* before a fresh
 * record is written. Further tests cover language parameters, the language-change notification,
 * hotkey list edits, save failures and PersonalizationPreferences.
 */
#include "models/JsonReader.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/AppFileManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tarrow;

namespace {

// Returns only the permission bits; if stat fails, the zeroed struct gives 0, which fails any 0700
// check.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class PrefsFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<AppFileManager> files;

    void SetUp() override
    {
        // The candidates are tried in order: data, then cache, then tmp.
        files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
    }
    QString prefsPath() { return files->preferencesFile("preferences.json"); }
    void writePrefs(const QByteArray& bytes)
    {
        // writeAtomically returns an error text, which is empty on success.
        ASSERT_TRUE(fileio::writeAtomically(prefsPath(), bytes).isEmpty());
    }
    Json readPrefs() { return json::decode(fileio::readAll(prefsPath()).value()); }
    QStringList asideFiles()
    {
        // Files moved aside keep the preferences name with a .corrupt- suffix.
        return QDir(files->preferencesDirectory()).entryList({"preferences.json.corrupt-*"}, QDir::Files);
    }
};

} // namespace

TEST(AppFileManager, PicksTheFirstUsableCandidateAndCreatesAPrivateLayout)
{
    QTemporaryDir dir;
    AppFileManager files({dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
    const QString root = files.applicationSupportDirectory();
    EXPECT_EQ(root, dir.filePath("data/TarrowMac"))
        << "a fresh install must not land in the temporary folder";
    // The root and each of its four subfolders must be private to the owner, with mode 0700; the
    // empty suffix checks the root itself.
    for (const char* sub : {"", "/Preferences", "/Logs", "/Database", "/Recordings"})
        EXPECT_EQ(modeOf(root + sub), 0700u) << sub;
    EXPECT_EQ(files.recordingsDirectory(), root + "/Recordings");

    // The cached choice survives removal of the folder within the process.
    QDir(root).removeRecursively();
    EXPECT_EQ(files.applicationSupportDirectory(), root);
}

TEST(AppFileManager, FallsBackToCacheThenToThePrivateTemporaryFolder)
{
    QTemporaryDir dir;
    // A plain file at data makes that candidate unusable.
    QFile blocker(dir.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
    AppFileManager cacheOnly({dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
    EXPECT_EQ(cacheOnly.applicationSupportDirectory(), dir.filePath("cache/TarrowMac"));

    // Giving the blocked data path as the cache candidate too leaves only tmp.
    AppFileManager noneUsable({dir.filePath("data"), dir.filePath("data"), dir.filePath("tmp")});
    EXPECT_EQ(noneUsable.applicationSupportDirectory(), dir.filePath("tmp/TarrowMac"));
    EXPECT_EQ(modeOf(dir.filePath("tmp/TarrowMac")), 0700u);
}

TEST(AppFileManager, NeverFallsBackToASharedNameInTheTemporaryDirectory)
{
    // No runtime folder and a temporary directory where no private folder can be made (a file, so
    // even root cannot): a guessable "<tmp>/TarrowMac" another user could plant must not be used.
    QTemporaryDir dir;
    for (const char* name : {"data", "tmp"}) {
        QFile blocker(dir.filePath(name));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray oldTmp = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // TMPDIR points at a plain file and XDG_RUNTIME_DIR is unset, so no private folder can be
    // made. The manager then returns the first candidate's path rather than a shared temporary
    // name.
    qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
    qunsetenv("XDG_RUNTIME_DIR");
    AppFileManager files({dir.filePath("data"), dir.filePath("data"), {}});
    const QString root = files.applicationSupportDirectory();
    qputenv("TMPDIR", oldTmp);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_EQ(root, dir.filePath("data/TarrowMac"));
}

TEST_F(PrefsFixture, FirstLaunchWritesTheNewRecordAndMigratesTheLanguage)
{
    LogCapture log;
    UserPreferences prefs(*files);
    const Json saved = readPrefs();
    // A new record has all 32 keys in a fixed order, from hasCompletedOnboarding to
    // customToastText.
    ASSERT_EQ(saved.size(), 32u);
    EXPECT_EQ(saved.begin().key(), "hasCompletedOnboarding");
    EXPECT_EQ(std::prev(saved.end()).key(), "customToastText");
    // Both video flags are true in a record written on first launch, yet false when read from a
    // file that lacks them, as the next test shows.
    EXPECT_TRUE(saved["velkVideoFinished"].get<bool>());
    EXPECT_TRUE(saved["dorranVideoFinished"].get<bool>());
    EXPECT_EQ(saved["selectedLanguages"], Json::array({"en"}));
    EXPECT_EQ(saved["appLanguage"], "en");
    EXPECT_EQ(saved["hotkeyDataArray"].size(), 1u);
    // A single English choice gives just audio_language en.
    EXPECT_EQ(prefs.languageParameters(), (Json{{"audio_language", "en"}}));
    EXPECT_TRUE(
        log.contains(QString::fromUtf8("Migrated language preference: English 🇺🇸 -> selectedLanguages")));
    // Nothing is moved aside because no file existed.
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(PrefsFixture, EmptyObjectTakesTheMissingKeyDefaults)
{
    // Missing keys take their defaults; the unknown key is accepted on read and dropped on save.
    writePrefs(R"({"isAutoDetectLanguage":true,"unknownKey":5})");
    UserPreferences prefs(*files);
    const Preferences& p = prefs.preferences();
    EXPECT_FALSE(p.velkVideoFinished);
    EXPECT_FALSE(p.dorranVideoFinished);
    EXPECT_TRUE(p.launchAtLogin && p.audioRecordingSounds && p.cursorFileReference &&
                p.personalizationEnabled && p.privacyMode && p.contextAwareness);
    EXPECT_EQ(p.selectedHotkey, "Fn");
    EXPECT_EQ(p.hotkeyData, defaultFnHotkey());
    ASSERT_EQ(p.hotkeyDataArray.size(), 1u);
    EXPECT_EQ(p.appLanguage, AppLanguage::english);
    // The migration still runs, whatever auto-detection says, and saves the whole record.
    EXPECT_EQ(p.selectedLanguages, std::vector{AppLanguage::english});
    const Json saved = readPrefs();
    EXPECT_EQ(saved.size(), 32u);
    EXPECT_FALSE(saved.contains("unknownKey"));
}

TEST_F(PrefsFixture, HotkeyListFallsBackToTheFilesOwnHotkey)
{
    // With no hotkeyDataArray, the list is built from the file's own hotkeyData, keyCode 61. A
    // null launchAtLogin reads as its default, true, and an empty appLanguage reads as automatic
    // detection.
    writePrefs(
        R"({"hotkeyData":{"keyCode":61,"modifiers":0,"keyName":"Right Option","isModifierOnlyTrigger":true},
                   "launchAtLogin":null,"appLanguage":"","selectedLanguages":[]})");
    UserPreferences prefs(*files);
    ASSERT_EQ(prefs.preferences().hotkeyDataArray.size(), 1u);
    EXPECT_EQ(prefs.preferences().hotkeyDataArray[0].keyCode, 61);
    EXPECT_TRUE(prefs.preferences().launchAtLogin);
    EXPECT_EQ(prefs.preferences().appLanguage, AppLanguage::autoDetect);
    EXPECT_TRUE(prefs.preferences().selectedLanguages.empty()) << "automatic detection is not migrated";
}

TEST_F(PrefsFixture, HostileFilesAreMovedAsideAndReplacedByTheNewRecord)
{
    // Each case is rejected whole. They cover unparsable text, a non-object, wrong value types, an
    // unknown or differently cased language code, a hotkey missing its name or with a negative key
    // code, invalid UTF-8, and a 20-byte cut that stops inside a string value.
    const QByteArray cases[] = {
        "",
        "{",
        "[]",
        "\"text\"",
        "{\"launchAtLogin\":\"yes\"}",
        "{\"appLanguage\":\"xx\"}",
        "{\"selectedLanguages\":[\"en\",\"EN\"]}",
        "{\"selectedLanguages\":\"en\"}",
        "{\"hotkeyData\":{\"keyCode\":1,\"modifiers\":0}}",
        "{\"hotkeyDataArray\":[{\"keyCode\":-3,\"modifiers\":0,\"keyName\":\"x\"}]}",
        "{\"selectedHotkey\":5}",
        "{\"privacyMode\":1}",
        QByteArray("{\"customToastText\":\"\xff\xfe\"}"),
        QByteArray("{\"selectedSource\":\"ab", 20),
    };
    for (const QByteArray& bytes : cases) {
        QTemporaryDir caseDir;
        // Each case gets its own folder with only a data candidate, so files moved aside in
        // earlier cases are not counted.
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{caseDir.filePath("data"), {}, {}});
        writePrefs(bytes);
        UserPreferences prefs(*files);
        Preferences expected;
        // The expected record is the default with the English migration applied.
        expected.selectedLanguages = {AppLanguage::english};
        EXPECT_EQ(prefs.preferences(), expected) << bytes.constData();
        EXPECT_EQ(asideFiles().size(), 1) << bytes.constData();
        const QString aside = QDir(files->preferencesDirectory()).filePath(asideFiles().value(0));
        EXPECT_EQ(fileio::readAll(aside).value_or(""), bytes) << "the user's file is kept byte for byte";
        EXPECT_EQ(readPrefs().size(), 32u);
    }
}

TEST_F(PrefsFixture, LanguageParameters)
{
    using L = AppLanguage;
    // A multi-language selection without the flag gives auto plus language_options with each code,
    // so both English variants give en twice. With automatic detection on, the result is auto with
    // no options. A single language gives its code, such as zh or yue. Selecting automatic
    // detection gives an empty code, and an empty list gives auto.
    const struct
    {
        std::vector<L> selected;
        bool autoDetect;
        Json expected;
    } cases[] = {
        {{L::english, L::britishEnglish},
         false,
         {{"audio_language", "auto"}, {"language_options", {"en", "en"}}}},
        {{L::german, L::french, L::japanese}, true, {{"audio_language", "auto"}}},
        {{L::chineseTraditional}, false, {{"audio_language", "zh"}}},
        {{L::autoDetect}, false, {{"audio_language", ""}}},
        {{}, false, {{"audio_language", "auto"}}},
        {{L::cantonese}, false, {{"audio_language", "yue"}}},
    };
    // One store serves every case; update replaces the list and the flag each time.
    UserPreferences prefs(*files);
    for (const auto& c : cases) {
        prefs.update([&](Preferences& p) {
            p.selectedLanguages = c.selected;
            p.isAutoDetectLanguage = c.autoDetect;
        });
        EXPECT_EQ(prefs.languageParameters(), c.expected) << c.expected.dump();
    }
}

TEST_F(PrefsFixture, AppLanguageChangeIsAnnouncedOnlyWhenItChanges)
{
    UserPreferences prefs(*files);
    QStringList posted;
    QObject ctx;
    NotificationCenter::shared().addObserver(
        Notifications::AppLanguageDidChange, &ctx, [&](const QVariantMap& info) {
            posted << languageCode(info.value("language").value<AppLanguage>());
        });
    // English is already set, so this call posts nothing.
    prefs.setAppLanguage(AppLanguage::english);
    prefs.setAppLanguage(AppLanguage::french);
    EXPECT_TRUE(posted.isEmpty()) << "posted on the next turn of the main loop, after the save";
    // The new value is saved before the notification is delivered.
    EXPECT_EQ(readPrefs()["appLanguage"], "fr");
    // Processing events delivers the queued notification.
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, QStringList{"fr"});
}

TEST_F(PrefsFixture, HotkeyListOperations)
{
    UserPreferences prefs(*files);
    QSignalSpy changes(&prefs, &UserPreferences::preferencesChanged);
    const HotkeyData opt = *makeModifierHotkey(58, {}, {});
    prefs.setHotkeyDataArray({opt, defaultFnHotkey()});
    // Setting the list emits preferencesChanged twice, and its first entry becomes the primary
    // hotkeyData, which is saved.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(prefs.preferences().hotkeyData, opt);
    EXPECT_EQ(readPrefs()["hotkeyData"]["keyCode"], 58);

    prefs.setHotkeyDataArray({});
    EXPECT_EQ(prefs.preferences().hotkeyData, opt) << "an empty list keeps the old primary hotkey";
    EXPECT_EQ(readPrefs()["hotkeyDataArray"], Json::array());

    prefs.setHotkeyDataArray({defaultFnHotkey()});
    LogCapture log;
    const auto before = fileio::readAll(prefsPath());
    // Index 1 is past the end of the one-hotkey list, so the call only logs and leaves the file
    // byte for byte as it was.
    prefs.updateHotkey(1, opt);
    EXPECT_EQ(log.lines(), QStringList{"UserPreferences: Cannot update hotkey at index 1"});
    EXPECT_EQ(fileio::readAll(prefsPath()), before);
    prefs.updateHotkey(0, opt);
    EXPECT_EQ(prefs.preferences().hotkeyData, opt);
}

TEST_F(PrefsFixture, SaveFailureKeepsTheValueInMemory)
{
    UserPreferences prefs(*files);
    // Removing the folder makes the next save fail.
    QDir(files->preferencesDirectory()).removeRecursively();
    LogCapture log;
    prefs.update([](Preferences& p) { p.creatorMode = true; });
    // savePreferences reports the failure as false while the changed value stays in memory.
    EXPECT_FALSE(prefs.savePreferences());
    EXPECT_TRUE(prefs.preferences().creatorMode);
    EXPECT_TRUE(log.lines().value(0).startsWith("Error saving preferences: "));
}

TEST_F(PrefsFixture, PersonalizationStore)
{
    {
        PersonalizationPreferences store(*files);
        // A fresh store writes all five fields, with empty styles and personalization onboarding
        // not completed.
        EXPECT_EQ(
            json::encode(json::decode(fileio::readAll(store.preferencesFileURL()).value())),
            R"({"casualMessagingStyle":"","workMessagingStyle":"","emailStyle":"","otherStyle":"","hasCompletedPersonalizationOnboarding":false})");
    }
    const QString path = files->preferencesFile("personalization_preferences.json");
    // A file with one field is read with defaults for the rest and is not rewritten.
    fileio::writeAtomically(path, R"({"emailStyle":"formal"})");
    {
        PersonalizationPreferences store(*files);
        EXPECT_EQ(store.preferences().emailStyle, "formal");
        EXPECT_EQ(fileio::readAll(path).value(), R"({"emailStyle":"formal"})") << "not rewritten on load";
    }
    // A number where a string is expected resets the store to defaults and moves the file aside.
    fileio::writeAtomically(path, R"({"emailStyle":3})");
    PersonalizationPreferences store(*files);
    EXPECT_EQ(store.preferences(), PersonalizationPreferencesData{});
    EXPECT_EQ(
        QDir(files->preferencesDirectory()).entryList({"personalization_preferences.json.corrupt-*"}).size(),
        1);
}
