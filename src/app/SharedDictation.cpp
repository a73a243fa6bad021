/*
 * Defines the shared() instances of the dictation stack: capture and recording, hotkey monitoring,
 * accessibility helpers, pasting, the pipeline's services and the local transcript store. Each is
 * a function-local static built on its first call from other shared() instances, so first use
 * builds the dependencies first, and C++ runs each initialization only once, even across threads.
 * Some are plain statics destroyed at exit. Others are heap objects, some of which take the
 * QCoreApplication instance as their Qt parent.
 */
#include "app/SharedInstances.h"

#include "account/ErrorLogger.h"
#include "account/SessionManager.h"
#include "audio/devices/MicrophoneManager.h"
#include "audio/effects/AudioEffectsPlayer.h"
#include "audio/processing/AudioLevelMonitor.h"
#include "audio/processing/OpusRecorder.h"
#include "audio/recording/AudioCaptureManager.h"
#include "audio/recording/OpusRecorder2.h"
#include "desktop/AXGuard.h"
#include "desktop/AXUIHelpers.h"
#include "desktop/AccessibilityHelpers.h"
#include "desktop/ElectronAppManager.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/hotkeys/Hotkey.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "desktop/hotkeys/KeyboardLayoutDetector.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "pipeline/DictionaryTerms.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineServices.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/input/InputPlatform.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/system/LidSensor.h"
#include "platform/telemetry/Analytics.h"
#include "platform/workspace/Workspace.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <memory>

namespace tarrow {

template <> AudioEffectsPlayer& shared<AudioEffectsPlayer>()
{
    static AudioEffectsPlayer player(shared<SystemSounds>());
    return player;
}

template <> AudioLevelMonitor& shared<AudioLevelMonitor>()
{
    static AudioLevelMonitor instance(8, shared<Clock>());
    return instance;
}

template <> OpusRecorder2& shared<OpusRecorder2>()
{
    // Built on the heap and never deleted, so it is not destroyed at exit with the plain statics.
    // The two lambdas read the active input and the auto-mute preference on each call, so later
    // changes to either take effect without rebuilding the recorder.
    static OpusRecorder2* recorder = new OpusRecorder2(
        OpusRecorder2::Dependencies{shared<AudioHardware>(),
                                    [] { return shared<MicrophoneManager>().activeInput(); },
                                    [] { return shared<UserPreferences>().preferences().autoMuteAudio; }},
        std::make_unique<OpusRecorder>(), shared<Clock>());
    return *recorder;
}

template <> MicrophoneManager& shared<MicrophoneManager>()
{
    static MicrophoneManager* manager =
        new MicrophoneManager(shared<UserPreferences>(), shared<AudioHardware>());
    return *manager;
}

template <> AudioCaptureManager& shared<AudioCaptureManager>()
{
    // The input, recordings folder and lid state are lambdas read on each call, not fixed when the
    // manager is built. Log messages become one line, such as "Title: text". The trailing {}
    // leaves the last dependency value-initialized.
    static AudioCaptureManager* manager = new AudioCaptureManager(
        AudioCaptureManager::Dependencies{
            shared<OpusRecorder2>(),
            shared<AudioLevelMonitor>(),
            shared<AudioHardware>(),
            [] { return shared<MicrophoneManager>().activeInput(); },
            [] { return shared<AppFileManager>().recordingsDirectory(); },
            [] { return shared<LidSensor>().isLidClosed(); },
            [](const QString& title, const QString& text) { tlog(title + QStringLiteral(": ") + text); },
            {}},
        shared<Clock>());
    return *manager;
}

template <> TranscriptionState& shared<TranscriptionState>()
{
    static TranscriptionState state;
    return state;
}

template <> KeyMonitor& shared<KeyMonitor>()
{
    // The lambda runs inside the static's one-time initialization, so the connection and the
    // session-lock query are set up exactly once. The hotkey list is read from the current
    // preferences on every call.
    static KeyMonitor* monitor = [] {
        auto* m = new KeyMonitor(
            shared<InputPlatform>().createEventTap(),
            [] { return currentHotkeys(shared<UserPreferences>().preferences()); },
            shared<TranscriptionState>(), shared<Clock>(), nullptr,
            // Armed once a user is signed in (AppShell): before that the hotkey records nothing.
            false);
        // The monitor is the connection's context object, so the connection ends when the monitor
        // is destroyed. The swallowable keys are refreshed on every preferences change.
        QObject::connect(&shared<UserPreferences>(), &UserPreferences::preferencesChanged, m,
                         &KeyMonitor::refreshSwallowableKeys);
        m->isSessionLocked = [] { return shared<Workspace>().isSessionLocked(); };
        return m;
    }();
    return *monitor;
}

template <> KeyboardLayoutDetector& shared<KeyboardLayoutDetector>()
{
    static KeyboardLayoutDetector detector(shared<InputPlatform>().keyboardLayout());
    return detector;
}

template <> AXGuard& shared<AXGuard>()
{
    // Parented to the application object, which deletes it when the application is destroyed. It
    // needs that object to exist at the first call.
    static auto* guard = new AXGuard(shared<Clock>(), QCoreApplication::instance());
    return *guard;
}

template <> AXUIHelpers& shared<AXUIHelpers>()
{
    static AXUIHelpers helpers(shared<Accessibility>(), shared<AXGuard>());
    return helpers;
}

template <> AccessibilityHelpers& shared<AccessibilityHelpers>()
{
    static AccessibilityHelpers helpers(shared<Workspace>(), shared<AXUIHelpers>());
    return helpers;
}

template <> ElectronAppManager& shared<ElectronAppManager>()
{
    static auto* manager = new ElectronAppManager(shared<Workspace>(), shared<AccessibilityHelpers>(),
                                                  QCoreApplication::instance());
    return *manager;
}

template <> PasteCoordinator& shared<PasteCoordinator>()
{
    // The workspace is set right after construction, inside the one-time initialization, so no
    // caller sees a coordinator without it.
    static auto* coordinator = [] {
        auto* made = new PasteCoordinator(shared<Pasteboard>(), shared<InputPlatform>().keySynthesizer(),
                                          shared<KeyboardLayoutDetector>(), shared<Clock>(),
                                          QCoreApplication::instance());
        made->setWorkspace(&shared<Workspace>());
        return made;
    }();
    return *coordinator;
}

template <> PipelineServices& shared<PipelineServices>()
{
    static PipelineServices* instance = [] {
        // Nested statics live until exit, so the references the never-deleted PipelineServices
        // keeps to them stay valid.
        static GlossaryDictionaryTerms terms(shared<GlossaryService>(), shared<TeamGlossaryPreferences>());
        static ErrorLogger errorLogger(sharedBackendClient(), shared<Clock>());
        SessionManager& session = shared<SessionManager>();
        return new PipelineServices(
            PipelineServices::Dependencies{sharedServiceConfig(), shared<UserPreferences>(), session, terms,
                                           errorLogger, shared<Analytics>(), shared<Clock>(),
                                           [&session](const ToastRequest& t) { session.showToast(t); }});
    }();
    return *instance;
}

template <> LocalTranscriptSaver& shared<LocalTranscriptSaver>()
{
    static LocalTranscriptSaver* instance = [] {
        AppFileManager& files = shared<AppFileManager>();
        LocalTranscriptSaver::Folders folders;
        // The transcripts folder is "Transcripts" under the base directory. The recordings folder
        // comes from the file manager, the same one the capture manager uses.
        folders.transcripts = QDir(files.baseDirectory()).filePath(QStringLiteral("Transcripts"));
        folders.recordings = files.recordingsDirectory();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Only when the platform reports a Documents folder does legacy become
        // "<Documents>/Transcripts". Otherwise it keeps the value Folders gives it by default.
        if (!documents.isEmpty()) folders.legacy = QDir(documents).filePath(QStringLiteral("Transcripts"));
        // Toasts go the application's one way, through the session manager's toast function.
        return new LocalTranscriptSaver(folders, shared<Clock>(),
                                        [](const ToastRequest& t) { shared<SessionManager>().showToast(t); });
    }();
    return *instance;
}

} // namespace tarrow
