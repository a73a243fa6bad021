/*
 * Shared fixture for the settings tests, built on AccountTest. SetUp runs the base setup first,
 * then creates preferences, a launch-at-login manager over the sim login item, and a transcript
 * saver, all in the test's temporary folder. makeModel wires these, the fake screen capture and
 * the session into a SettingsViewModel whose toasts land in the fixture. turn drains queued events
 * after a model call, and stored reads back what the preferences last wrote to disk.
 */
#pragma once

#include "account/AccountTestFixture.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/foundation/FileIO.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "platform/system/sim/SimLoginItem.h"
#include "preferences/AppFileManager.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/UserPreferences.h"
#include "ui/settings/SettingsViewModel.h"

#include <QDir>

namespace tarrow::test {

// Counts the requests for screen-capture access; grants as told.
class FakeScreenCapture final : public ScreenCaptureAccess
{
public:
    // Reports access as granted only while granted is set, and counts each request without
    // changing granted.
    bool preflight() override { return granted; }
    void request() override { ++requests; }
    bool granted = false;
    int requests = 0;
};

// A settings model over real stores in a private folder, the sim login item, and a session manager
// talking to the stand-in.
class SettingsTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{
            dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
            dir.filePath(QStringLiteral("tmp"))});
        prefs = std::make_unique<UserPreferences>(*files);
        // The manager works on the sim login item; tests that need the XDG file build their own
        // manager.
        launch = std::make_unique<LaunchAtLoginManager>(*prefs, loginItem);
        LocalTranscriptSaver::Folders folders{dir.filePath(QStringLiteral("data/Transcripts")),
                                              dir.filePath(QStringLiteral("data/Recordings")), std::nullopt};
        // Only the recordings folder is created in advance; the transcripts folder is left for the
        // saver.
        QDir().mkpath(folders.recordings);
        transcripts = std::make_unique<LocalTranscriptSaver>(folders, clock, [](const ToastRequest&) {});
    }

    // offline: the services are the offline backend.
    std::unique_ptr<SettingsViewModel> makeModel(bool offline = false)
    {
        // The slot after the session is the transcript saver and the next is the microphone
        // manager, which stays null in these tests.
        SettingsServices services{
            *prefs,   *launch,           loginItem, screen,
            *session, transcripts.get(), nullptr,   [this](const ToastRequest& t) { toasts.push_back(t); },
            offline};
        return std::make_unique<SettingsViewModel>(services);
    }

    // Three rounds by default, because handling one event can post another.
    static void turn(int times = 3)
    {
        for (int i = 0; i < times; ++i)
            QCoreApplication::processEvents();
    }

    // A missing file reads as the text "null", so stored() then gives JSON null rather than an
    // error.
    tarrow::Json stored() { return json::decode(fileio::readAll(prefs->preferencesURL()).value_or("null")); }
    bool removePreferencesFile() { return QFile::remove(prefs->preferencesURL()); }

    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> prefs;
    SimLoginItem loginItem;
    FakeScreenCapture screen;
    std::unique_ptr<LaunchAtLoginManager> launch;
    std::unique_ptr<LocalTranscriptSaver> transcripts;
};

} // namespace tarrow::test
