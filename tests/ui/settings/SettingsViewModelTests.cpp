// The settings model on real files and against the stand-in: each write changes only its own key,
// the hotkey operations' guards and texts, the screen-capture prompt, the profile and sign-out.
#include "SettingsFixture.h"
#include "support/PoolGate.h"

#include "platform/foundation/NotificationCenter.h"

#include <QFile>

using namespace tarrow;
using namespace tarrow::test;

namespace {

using Setter = std::function<void(SettingsViewModel&)>;

// One row of the table: the preferences key under test, a setter that drives the model, and the
// JSON value the stored file must hold for that key afterwards.
struct KeyCase
{
    const char* key;
    Setter set;
    Json expected;
};

TEST_F(SettingsTest, EachSettingWritesOnlyItsOwnKeyAndSavesAlsoAnUnchangedValue)
{
    const std::vector<KeyCase> cases = {
        {"muteNotifications", [](auto& m) { m.setMuteNotifications(true); }, true},
        {"privacyMode", [](auto& m) { m.setPrivacyMode(false); }, false},
        {"contextAwareness", [](auto& m) { m.setContextAwareness(false); }, false},
        {"audioRecordingSounds", [](auto& m) { m.setAudioRecordingSounds(false); }, false},
        {"autoMuteAudio", [](auto& m) { m.setAutoMuteAudio(true); }, true},
        {"creatorMode", [](auto& m) { m.setCreatorMode(true); }, true},
        {"customToastText", [](auto& m) { m.setCustomToastText(QStringLiteral("Hi")); }, "Hi"},
        {"isAutoDetectLanguage", [](auto& m) { m.setIsAutoDetectLanguage(true); }, true},
        {"ocrEnabled", [](auto& m) { m.setOcrEnabled(true); }, true},
        {"selectedLanguages",
         [](auto& m) {
             // The setter's name and the stored key differ here: setSelectedLanguageCodes writes
             // "selectedLanguages", just as the hands-free setter below writes
             // "handsFreeModeHotkeyDataArray".
             m.setSelectedLanguageCodes({"de", "fr"});
         },
         Json::array({"de", "fr"})},
        {"handsFreeModeHotkeyDataArray", [](auto& m) { m.setHandsFreeHotkeyDataArray({}); }, Json::array()},
    };
    auto model = makeModel();
    // turn() runs once before the loop, so anything the model's creation left pending has already
    // run before the first snapshot is taken.
    turn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Written elsewhere after the model was made (tray menu, team policy): must survive.
        prefs->update([](Preferences& p) { p.hideBar = true; });
        prefs->savePreferences();
        // stored() reads the file back from disk, so the comparison is against what was really
        // written.
        tarrow::Json before = stored();
        c.set(*model);
        tarrow::Json after = stored();
        EXPECT_EQ(after[c.key], c.expected);
        // Patching the one expected change into the earlier snapshot makes the whole-object
        // comparison check every other key, hideBar included, for being unchanged.
        before[c.key] = c.expected;
        EXPECT_EQ(after, before) << "another key changed";
        // The same value again rewrites the file.
        ASSERT_TRUE(removePreferencesFile());
        c.set(*model);
        EXPECT_EQ(stored()[c.key], c.expected);
        // hideBar is still true in the rewritten file, so the save wrote the store's current
        // record.
        EXPECT_EQ(stored()["hideBar"], true);
    }
}

TEST_F(SettingsTest, AVeryLongToastTextIsKept)
{
    auto model = makeModel();
    // 100000 copies of 'x': each is one byte in UTF-8, so the stored std::string's byte size must
    // also be 100000.
    const QString text(100000, QChar(u'x'));
    model->setCustomToastText(text);
    EXPECT_EQ(stored()["customToastText"].get<std::string>().size(), 100000u);
    EXPECT_EQ(model->customToastText(), text);
}

// Offline there is no assistant: switching it on is kept (for a hosted service later) but says at
// once that it needs the hosted service; switching it off, or on while online, says nothing.
TEST_F(SettingsTest, TheAssistantSwitchSaysOfflineThatItNeedsTheHostedService)
{
    // Each pass makes a fresh model with the offline flag and clears the toasts, so the counts
    // below belong to that pass alone.
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        toasts.clear();
        auto model = makeModel(offline);
        model->setOcrEnabled(true);
        // turn() runs before the toasts are counted.
        turn();
        EXPECT_TRUE(model->ocrEnabled());
        EXPECT_EQ(stored()["ocrEnabled"], true);
        ASSERT_EQ(toasts.size(), offline ? 1u : 0u);
        if (offline) {
            EXPECT_EQ(toasts[0].title, QStringLiteral("Not available offline"));
            EXPECT_TRUE(
                toasts[0].description.startsWith(QStringLiteral("Tarrow Assistant needs the hosted service")))
                << toasts[0].description.toStdString();
            EXPECT_EQ(toasts[0].kind, ToastKind::error);
        }
        // On again while already on, then off: neither adds a toast, so offline the count stays at
        // 1 and online at 0.
        model->setOcrEnabled(true);
        model->setOcrEnabled(false);
        turn();
        EXPECT_EQ(toasts.size(), offline ? 1u : 0u) << "said once, when it goes on";
    }
}

TEST_F(SettingsTest, ScreenCaptureIsAskedAtMostOncePerSwitchingOn)
{
    auto model = makeModel();
    model->setOcrEnabled(true);
    // The second set to true while already on does not ask again: still 1 request.
    model->setOcrEnabled(true);
    EXPECT_EQ(screen.requests, 1);
    model->setOcrEnabled(false);
    // Off and then on again counts as a new switching on, so it asks a second time: 2.
    model->setOcrEnabled(true);
    EXPECT_EQ(screen.requests, 2);
    model->setOcrEnabled(false);
    screen.granted = true;
    model->setOcrEnabled(true);
    EXPECT_EQ(screen.requests, 2);
}

TEST_F(SettingsTest, CreationShowsTheLoginItemStatusAndChangesNothing)
{
    // The desktop refused the entry at start-up: the item is not enabled though the setting says so.
    SimLoginItem refused;
    // The manager is built while the item is failing; the failure is then cleared, and callsBefore
    // is taken after the manager's own calls, so only calls made by the model are counted.
    refused.failWith(QStringLiteral("read-only"));
    LaunchAtLoginManager manager(*prefs, refused);
    refused.failWith({});
    const int callsBefore = refused.calls();
    SettingsServices services{*prefs, manager, refused, screen, *session, nullptr, nullptr, {}};
    SettingsViewModel model(services);
    // The model shows the item's state (off), not the stored setting, which is still true.
    EXPECT_FALSE(model.launchAtLogin());
    turn();
    EXPECT_EQ(refused.calls(), callsBefore) << "creating the model touched the login item";
    EXPECT_EQ(stored()["launchAtLogin"], true) << "the next start tries again";

    // Now that the item works, setting true enables it and the stored value stays true.
    model.setLaunchAtLogin(true);
    turn();
    EXPECT_TRUE(refused.isEnabled());
    EXPECT_EQ(stored()["launchAtLogin"], true);

    // A failing change leaves the stored value and prints the manager's line.
    refused.failWith(QStringLiteral("Permission denied"));
    model.setLaunchAtLogin(false);
    turn();
    // The failed unregister leaves the stored value at true.
    EXPECT_EQ(stored()["launchAtLogin"], true);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to unregister launch at login: Permission denied")));
}

TEST_F(SettingsTest, HotkeyListsChangeAfterTheCallWithTheGuardsAndTexts)
{
    auto model = makeModel();
    turn();
    model->addHotkey();
    model->addHotkey();
    // Both adds are queued: until turn() runs them, the list still holds only its single starting
    // entry.
    EXPECT_EQ(model->hotkeyDataArray().size(), 1u) << "changed before the call returned";
    turn();
    // Trace: 1 starting entry + 2 adds = 3, and each added entry equals defaultFnHotkey().
    ASSERT_EQ(model->hotkeyDataArray().size(), 3u);
    EXPECT_EQ(model->hotkeyDataArray()[2], defaultFnHotkey());

    HotkeyData other = defaultFnHotkey();
    other.keyCode = 59;
    // The steps run in call order: [d0, d1, d2] becomes [d0, other, d2] after the update, then
    // [other, d2] after the removal, so `other` ends up first.
    model->updateHotkey(1, other);
    model->removeHotkey(0);
    turn();
    ASSERT_EQ(model->hotkeyDataArray().size(), 2u);
    EXPECT_EQ(model->hotkeyDataArray()[0], other);
    // The single hotkeyData field is kept equal to the list's first entry.
    EXPECT_EQ(prefs->preferences().hotkeyData, other) << "hotkeyData follows the first entry";

    model->removeHotkey(0);
    turn();
    log.clear();
    // After the removal above the list is [d2]; the main list must keep at least one entry, so
    // this removal is refused with a log line.
    model->removeHotkey(0);
    turn();
    EXPECT_EQ(model->hotkeyDataArray().size(), 1u);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Cannot remove hotkey: invalid index 0 or only one hotkey remaining")));

    // With one entry, -1 is below the range and 1 is past its end; both are refused and logged
    // with their index.
    for (int index : {-1, 1}) {
        log.clear();
        model->updateHotkey(index, other);
        EXPECT_TRUE(log.contains(QStringLiteral("Cannot update hotkey: invalid index %1").arg(index)));
    }

    log.clear();
    // The command-mode list starts empty, so index 0 is refused; unlike the main list, it may be
    // emptied again below and is then stored as [].
    model->removeCommandModeHotkey(0);
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot remove command mode hotkey: invalid index 0")));
    model->addCommandModeHotkey();
    turn();
    model->removeCommandModeHotkey(0);
    turn();
    EXPECT_TRUE(model->commandModeHotkeyDataArray().empty());
    EXPECT_EQ(stored()["commandModeHotkeyDataArray"], tarrow::Json::array());

    model->addHandsFreeHotkey();
    turn();
    EXPECT_EQ(stored()["handsFreeModeHotkeyDataArray"].size(), 1u);
    log.clear();
    model->updateHandsFreeHotkey(3, other);
    // Both refusals are logged at call time, before any turn().
    model->removeHandsFreeHotkey(-2);
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot update hands-free hotkey: invalid index 3")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot remove hands-free hotkey: invalid index -2")));
}

TEST_F(SettingsTest, AStepWhoseIndexWentStaleChangesNothing)
{
    auto model = makeModel();
    model->addHandsFreeHotkey();
    model->addHandsFreeHotkey();
    turn();
    HotkeyData other = defaultFnHotkey();
    other.keyCode = 61;
    // With two entries index 1 is valid when called, so the guard lets it through.
    model->updateHandsFreeHotkey(1, other); // valid now
    model->removeHandsFreeHotkey(0);
    model->removeHandsFreeHotkey(0);
    // Order of the steps: update index 1, remove 0, remove 0; now drop both before the update runs.
    turn();
    // After all three queued steps have run, the list is empty and the update has left no entry
    // behind.
    EXPECT_TRUE(model->handsFreeHotkeyDataArray().empty());

    model->addHandsFreeHotkey();
    turn();
    model->removeHandsFreeHotkey(0);
    // The list still has one entry when this is called, so index 0 passes the guard; the queued
    // removal runs first, and the update then changes nothing.
    model->updateHandsFreeHotkey(0, other); // passes its guard, runs on an empty list
    turn();
    EXPECT_TRUE(model->handsFreeHotkeyDataArray().empty());
}

TEST_F(SettingsTest, LanguageChangeMakesEveryLiveModelResave)
{
    auto first = makeModel();
    auto second = makeModel();
    prefs->setAppLanguage(AppLanguage::german);
    turn();
    EXPECT_EQ(first->appLanguage(), AppLanguage::german);
    EXPECT_EQ(second->appLanguage(), AppLanguage::german);
    // The file is removed first, so an "appLanguage" key can only come from a save made in reply
    // to the notification.
    ASSERT_TRUE(removePreferencesFile());
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::AppLanguageDidChange));
    turn();
    // German is stored as the code "de".
    EXPECT_EQ(stored()["appLanguage"], "de");
}

TEST_F(SettingsTest, SaveProfileSendsOnlyTheNamesAsTyped)
{
    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    auto model = makeModel();
    EXPECT_EQ(model->firstName(), QStringLiteral("Alice"));
    EXPECT_EQ(model->email(), QStringLiteral("alice@example.com"));
    // The leading and trailing spaces and the empty last name must reach the server as typed.
    model->setFirstName(QStringLiteral(" Ali "));
    model->setLastName(QString());
    model->checkForUnsavedChanges();
    EXPECT_TRUE(model->hasUnsavedChanges());
    // Clearing the log makes back() below this save's request.
    standin.clearLog();

    run(model->saveProfile());
    turn();
    const Json patch = standin.requestsTo(QStringLiteral("/rest/v1/users")).back();
    EXPECT_EQ(patch["method"], "PATCH");
    // The row filter is "eq." followed by the id in upper case.
    EXPECT_EQ(patch["query"]["id"], "eq." + aliceId.toUpper().toStdString()) << patch["query"].dump();
    EXPECT_EQ(patch["body"], (Json{{"first_name", " Ali "}, {"last_name", ""}}));
    EXPECT_EQ(userRow(aliceId)["first_name"], " Ali ");
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->isSavingProfile());
    EXPECT_EQ(session->currentUser()->firstName, QStringLiteral(" Ali "));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().description, QStringLiteral("Profile updated successfully"));
    model->checkForUnsavedChanges();
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(SettingsTest, AModelMadeBeforeTheUserRecordFollowsIt)
{
    // The app makes the model at start-up; the record arrives later.
    auto model = makeModel();
    EXPECT_EQ(model->email(), QString());
    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    EXPECT_EQ(model->email(), QStringLiteral("alice@example.com"));
    EXPECT_EQ(model->firstName(), QStringLiteral("Alice"));
    EXPECT_EQ(model->lastName(), QStringLiteral("Archer"));

    // Names being edited are not overwritten by a later refresh of the record.
    model->setFirstName(QStringLiteral("Al"));
    model->checkForUnsavedChanges();
    // A refresh of the record after the first name was edited leaves the edit in place.
    run(session->fetchUser(QUuid(aliceId)));
    EXPECT_EQ(model->firstName(), QStringLiteral("Al"));
}

TEST_F(SettingsTest, SaveProfileFailuresKeepTheForm)
{
    auto model = makeModel(); // nobody signed in
    standin.clearLog();
    run(model->saveProfile());
    turn();
    // With nobody signed in, no PATCH is sent at all; the user still sees one error toast.
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH")), 0);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.back().title, QStringLiteral("Error"));
    EXPECT_EQ(toasts.back().description, QStringLiteral("Failed to update profile"));

    signIn();
    run(session->fetchUser(QUuid(aliceId)));
    auto signedIn = makeModel();
    signedIn->setFirstName(QStringLiteral("Al"));
    signedIn->checkForUnsavedChanges();
    // On a 500 reply the edit stays in the form, the form stays unsaved, and the session keeps the
    // old name.
    standin.setFault(fault(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH"), 500));
    run(signedIn->saveProfile());
    turn();
    EXPECT_TRUE(signedIn->hasUnsavedChanges());
    EXPECT_EQ(signedIn->firstName(), QStringLiteral("Al"));
    EXPECT_EQ(toasts.back().description, QStringLiteral("Failed to update profile"));
    EXPECT_TRUE(log.contains(QStringLiteral("Error updating profile: ")));
    EXPECT_EQ(session->currentUser()->firstName, QStringLiteral("Alice"));

    // A reply that changed no row is no success either.
    standin.clearFaults();
    // Status 200 with an empty array body means no row was changed; this counts as a failure too.
    auto none = fault(QStringLiteral("/rest/v1/users"), QStringLiteral("PATCH"), 200);
    none.body = Json::array();
    standin.setFault(none);
    toasts.clear();
    run(signedIn->saveProfile());
    turn();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.back().description, QStringLiteral("Failed to update profile"));
    EXPECT_TRUE(signedIn->hasUnsavedChanges());
}

TEST_F(SettingsTest, SignOutEndsTheLocalSessionAlsoWhenTheServerFails)
{
    signIn();
    auto model = makeModel();
    // The logout endpoint answers 500.
    standin.setFault(fault(QStringLiteral("/auth/v1/logout"), {}, 500));
    run(model->signOut());
    EXPECT_FALSE(model->isLoggingOut());
    // The local session is gone and the busy flag is cleared, though the server call failed.
    EXPECT_FALSE(backend->currentSession().has_value());
}

TEST_F(SettingsTest, DeleteAllRemovesTranscriptsAndRecordingsAndSaysSuccessOnlyWhenAllWent)
{
    const auto& f = transcripts->folders();
    // Creates empty files in both the transcripts and the recordings folders.
    for (const QString& path : {QString(f.transcripts + "/a.json"), QString(f.transcripts + "/b.json"),
                                QString(f.recordings + "/a.ogg")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto model = makeModel();
    std::optional<QCoro::Task<bool>> deleting;
    {
        // While the gate is in scope the file work is held, so the first deletion has started but
        // cannot finish; a second call made meanwhile returns false.
        test::PoolGate gate; // holds the file work so the running state can be seen
        deleting.emplace(model->deleteAllTranscripts());
        EXPECT_TRUE(model->isDeletingTranscripts());
        EXPECT_FALSE(run(model->deleteAllTranscripts())) << "a second Delete All while one runs does nothing";
    }
    // Once the gate is released the first task finishes and returns true.
    EXPECT_TRUE(run(std::move(*deleting)));
    EXPECT_FALSE(model->isDeletingTranscripts());
    turn();
    EXPECT_TRUE(QDir(f.transcripts).isEmpty());
    EXPECT_TRUE(QDir(f.recordings).isEmpty());
    EXPECT_EQ(toasts.back().title, QStringLiteral("Success"));
    EXPECT_EQ(toasts.back().description, QStringLiteral("All transcripts have been deleted"));
}

} // namespace
