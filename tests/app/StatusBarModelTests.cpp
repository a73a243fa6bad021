// The tray menu's content and choices: greeting, microphone and language menus, paste, open, quit.
#include "app/shell/StatusBarModel.h"
#include "app/shell/TrayMenu.h"
#include "preferences/StoreFixture.h"
#include "preferences/UserPreferences.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Every dependency reads or writes a fixture field, so a test can change the user, inputs, names
// or previous transcript between calls and then see what the model did.
class TrayContent : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        prefs = std::make_unique<UserPreferences>(*files);
        StatusBarModel::Dependencies deps;
        deps.currentUser = [this] { return user; };
        deps.availableInputs = [this] { return inputs; };
        deps.activeInput = [this] { return active; };
        // The chosen device becomes the active one and its id is recorded, as a real input switch
        // would do.
        deps.setInput = [this](const IdentifiableAudioDevice& entry) {
            active = entry;
            chosen.push_back(entry.id());
        };
        // Unknown UIDs give nullopt, like a device that has left the system.
        deps.deviceName = [this](const QString& uid) -> std::optional<QString> {
            if (names.contains(uid)) return names.value(uid);
            return std::nullopt;
        };
        deps.previousTranscript = [this] { return previous; };
        deps.pasteText = [this](const QString& text) { pasted.push_back(text); };
        deps.openDashboard = [this] { ++opened; };
        deps.quit = [this] { ++quits; };
        model = std::make_unique<StatusBarModel>(std::move(deps), *prefs);
    }
    void setLanguages(bool autoDetect, std::vector<AppLanguage> languages)
    {
        prefs->update([&](Preferences& p) {
            p.isAutoDetectLanguage = autoDetect;
            p.selectedLanguages = languages;
        });
    }
    // What the file holds (a new store would migrate an empty list on loading).
    std::vector<AppLanguage> saved()
    {
        return Preferences::fromJson(read("preferences.json")).selectedLanguages;
    }
    bool savedAutoDetect() { return read("preferences.json")["isAutoDetectLanguage"].get<bool>(); }
    // Looks up the language's index in the catalogue and reads the item at that same index. This
    // relies on languageItems running parallel to languages(); a missing language makes at()
    // throw.
    bool checked(AppLanguage language) const
    {
        const auto all = StatusBarModel::languages();
        const auto at = std::find(all.begin(), all.end(), language) - all.begin();
        return model->languageItems().at(std::size_t(at)).checked;
    }

    std::optional<StatusBarModel::SignedInUser> user;
    std::vector<IdentifiableAudioDevice> inputs;
    std::optional<IdentifiableAudioDevice> active;
    QHash<QString, QString> names;
    QStringList chosen, pasted;
    QString previous;
    int opened = 0, quits = 0;
    std::unique_ptr<UserPreferences> prefs;
    std::unique_ptr<StatusBarModel> model;
};

TEST_F(TrayContent, GreetingOnlyWhileSignedIn)
{
    EXPECT_TRUE(model->greeting().isEmpty());
    EXPECT_TRUE(model->wordsLine().isEmpty());
    user = StatusBarModel::SignedInUser{QStringLiteral("Sam"), 1234};
    EXPECT_EQ(model->greeting(), "Hello, Sam");
    EXPECT_EQ(model->wordsLine(), "Words dictated: 1234"); // no thousands separator
}

TEST_F(TrayContent, MicrophoneValueAndCheckmarks)
{
    // Two inputs, of which only usb-1 has a name, so gone-2 tests the unnamed fallback.
    inputs = {IdentifiableAudioDevice::fromUID("usb-1"), IdentifiableAudioDevice::fromUID("gone-2")};
    names = {{"usb-1", "USB Mic"}};
    struct Case
    {
        const char* name;
        std::optional<IdentifiableAudioDevice> active;
        QString value;
        std::vector<bool> checks;
    };
    const Case cases[] = {
        {"nothing chosen", std::nullopt, "None", {false, false, false}},
        {"the default", IdentifiableAudioDevice::defaultInput(), "Auto Detect", {true, false, false}},
        {"a named device", IdentifiableAudioDevice::fromUID("usb-1"), "USB Mic", {false, true, false}},
        // A UID that leads to no device shows itself; a listed entry with that UID carries the mark.
        {"a listed device without a name",
         IdentifiableAudioDevice::fromUID("gone-2"),
         "gone-2",
         {false, false, true}},
        {"a vanished device", IdentifiableAudioDevice::fromUID("old-3"), "old-3", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        active = c.active;
        EXPECT_EQ(model->microphoneValue(), c.value);
        const auto items = model->microphoneItems();
        // Three items whatever is active: Auto Detect first, then the two listed inputs.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].label, "Auto Detect");
        EXPECT_EQ(items[1].label, "USB Mic");
        EXPECT_EQ(items[2].label, "gone-2");
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].checked, c.checks[i]) << i;
    }
    model->chooseMicrophone(model->microphoneEntries()[1]);
    // microphoneEntries()[1] is the usb-1 entry, and the id handed to setInput carries a "uid:"
    // prefix.
    EXPECT_EQ(chosen, QStringList{"uid:usb-1"});
}

TEST_F(TrayContent, LanguageMenuListsTheCatalogueWithoutAutomaticDetection)
{
    const auto languages = StatusBarModel::languages();
    // The catalogue has 102 languages, excludes automatic detection and starts with English.
    EXPECT_EQ(languages.size(), 102u);
    EXPECT_EQ(std::count(languages.begin(), languages.end(), AppLanguage::autoDetect), 0);
    EXPECT_EQ(languages.front(), AppLanguage::english);

    setLanguages(true, {AppLanguage::english, AppLanguage::french});
    // With auto-detect on, the value shows "Auto-detect" while the saved languages keep their
    // checkmarks.
    EXPECT_EQ(model->languageValue(), "Auto-detect");
    EXPECT_TRUE(model->autoDetectChecked());
    EXPECT_TRUE(checked(AppLanguage::english));
    EXPECT_TRUE(checked(AppLanguage::french));
    EXPECT_FALSE(checked(AppLanguage::german));
    setLanguages(false, {});
    EXPECT_EQ(model->languageValue(), "None selected");
    setLanguages(false, {AppLanguage::german});
    EXPECT_EQ(model->languageValue(), displayName(AppLanguage::german));
}

TEST_F(TrayContent, TogglingLanguagesSavesAndTurnsAutomaticDetectionOff)
{
    setLanguages(true, {AppLanguage::english, AppLanguage::french});
    model->toggleLanguage(AppLanguage::german);
    // Toggling an unselected language appends it at the end, saves it and switches auto-detect
    // off, both in the model and in the file.
    EXPECT_EQ(saved(), (std::vector{AppLanguage::english, AppLanguage::french, AppLanguage::german}));
    EXPECT_FALSE(model->autoDetectChecked());
    EXPECT_FALSE(savedAutoDetect());
    EXPECT_EQ(model->languageValue(), "3 languages");

    // Removing the last one leaves the list empty and automatic detection off.
    setLanguages(false, {AppLanguage::german});
    model->toggleLanguage(AppLanguage::german);
    EXPECT_TRUE(saved().empty());
    EXPECT_FALSE(model->autoDetectChecked());
    EXPECT_EQ(model->languageValue(), "None selected");

    // Every occurrence goes; languages compare by code.
    setLanguages(false, {AppLanguage::french, AppLanguage::english, AppLanguage::french});
    // Both French entries are removed, leaving English alone.
    model->toggleLanguage(AppLanguage::french);
    EXPECT_EQ(saved(), std::vector{AppLanguage::english});

    // "Auto-detect" flips the flag alone.
    model->toggleAutoDetect();
    EXPECT_TRUE(savedAutoDetect());
    EXPECT_EQ(saved(), std::vector{AppLanguage::english});
}

TEST_F(TrayContent, PasteOpenAndQuit)
{
    model->pastePreviousTranscript();
    previous = QStringLiteral("  raw text, as dictated ");
    model->pastePreviousTranscript();
    // Paste runs even with an empty previous transcript, and the text is passed on untrimmed.
    EXPECT_EQ(pasted, (QStringList{QString(), "  raw text, as dictated "}));
    model->openDashboard();
    model->quit();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
}

TEST(TrayIcon, KeepsTheAssetsAspectAtEighteenHigh)
{
    // The height is scaled to 18 and the width kept in proportion: 36×24 becomes 27×18. A zero
    // size falls back to 18×18.
    EXPECT_EQ(TrayMenu::iconSize(QSizeF(36, 24)), QSize(27, 18));
    EXPECT_EQ(TrayMenu::iconSize(QSizeF(18, 18)), QSize(18, 18));
    EXPECT_EQ(TrayMenu::iconSize(QSizeF(0, 0)), QSize(18, 18));
}

} // namespace
