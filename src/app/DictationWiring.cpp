/*
 * Assembles the application's dictation pipeline from the shared services and connects the
 * callbacks that lower layers leave open. DictationWiring's members are built in declaration
 * order. The screen capture comes before the OCR stage that uses it. The recording, result, OCR
 * and explorer stages come before the pipeline that references them. The file selection is built
 * before the constructor hands the explorers' cursor action to the default processor.
 * shared<DictationWiring>() makes one instance on first use. connectDictation connects the hooks
 * once, and dictationPipeline returns that instance's pipeline. The anonymous-namespace helpers
 * turn shared objects into the dependency bundles the result stage and the pipeline take.
 */
#include "app/DictationWiring.h"

#include "account/InteractionLogger.h"
#include "account/SessionManager.h"
#include "app/NotchWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/ToastBridge.h"
#include "audio/devices/MicrophoneManager.h"
#include "audio/effects/AudioEffectsPlayer.h"
#include "audio/recording/AudioCaptureManager.h"
#include "desktop/AXUIHelpers.h"
#include "desktop/AccessibilityHelpers.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/SmartInsertions.h"
#include "desktop/explorers/ContextExplorers.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"
#include "overlay/NewGlobalShowToast.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineServices.h"
#include "pipeline/RecordingManager.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptionPipeline.h"
#include "pipeline/WhisperStreamer.h"
#include "pipeline/ocr/OCRManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Platform.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/InputPlatform.h"
#include "platform/ocr/OCR.h"
#include "platform/ocr/linux/X11ScreenCapture.h"
#include "platform/ocr/sim/SimScreenCapture.h"
#include "platform/screen/ScreenService.h"
#include "platform/telemetry/Analytics.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/OneTimeEventsPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"

#include <QThreadPool>
#include <QUrl>
#include <memory>

#include <malloc.h>

namespace tarrow {

namespace {

std::unique_ptr<ScreenCapture> makeScreenCapture()
{
    // Only the Sim platform kind gets the simulated capture; every other kind gets the X11 one.
    if (platformKind() == PlatformKind::Sim) return std::make_unique<SimScreenCapture>();
    return std::make_unique<X11ScreenCapture>();
}

QString referralCode()
{
    const auto& user = shared<SessionManager>().currentUser();
    // Empty when no user is signed in or the user has no referral code.
    return user && user->referralCode ? *user->referralCode : QString();
}

void playSound(TranscriptionPipeline::Sound sound)
{
    AudioEffectsPlayer& player = shared<AudioEffectsPlayer>();
    // Start and end map to their own sounds; any other value plays the premium sound.
    player.play(sound == TranscriptionPipeline::Sound::start ? player.startSound()
                : sound == TranscriptionPipeline::Sound::end ? player.endSound()
                                                             : player.premiumSound());
}

ResultManager::Dependencies resultServices()
{
    // Most fields bind shared objects; the two glossary fields are functions, so the current lists
    // are read at each use rather than when the result stage is built.
    return {
        .preferences = shared<UserPreferences>(),
        .personalization = shared<PersonalizationPreferences>(),
        .languages = shared<LanguageConversionManager>(),
        .session = shared<SessionManager>(),
        .paste = shared<PasteCoordinator>(),
        .interactionLogger = shared<InteractionLogger>(),
        .analytics = shared<Analytics>(),
        .transcripts = shared<LocalTranscriptSaver>(),
        .clock = shared<Clock>(),
        .personalGlossary = [] { return shared<GlossaryService>().glossaryItems(); },
        .teamReplacements = [] { return shared<TeamGlossaryPreferences>().enabledTeamReplacements(); },
        .websiteRoot = ProductAddresses::current().websiteRoot,
    };
}

// The four stages passed in are bound by reference into the returned bundle, so they must outlive
// the pipeline built from it; the constructor passes its own members.
TranscriptionPipeline::Services pipelineServices(RecordingManager& recording, ResultManager& result,
                                                 OCRManager& ocr, ContextExplorers& explorers)
{
    PipelineServices& services = shared<PipelineServices>();
    SessionManager& session = shared<SessionManager>();
    return {
        .recordingManager = recording,
        .resultManager = result,
        .transcriptionProcessor = services.transcriptionProcessor(),
        .commandProcessor = services.commandProcessor(),
        .defaultProcessor = services.defaultProcessor(),
        .transcripts = shared<LocalTranscriptSaver>(),
        .preferences = shared<UserPreferences>(),
        .session = session,
        .analytics = shared<Analytics>(),
        .clock = shared<Clock>(),
        .toast = overlayToast(),
        .playSound = playSound,
        .showNotch = showRecordingNotch,
        .frontmostApp = [] { return shared<AccessibilityHelpers>().getFrontmostAppInfo(); },
        .exploreApp = [&explorers]() -> QCoro::Task<std::optional<AppInfo>> {
            // explorers is a member of the wiring, which holds the pipeline, so the reference
            // captured here lives as long as the pipeline.
            auto explore = explorers.exploreFrontmostApp();
            std::optional<ExploredApp> found = co_await std::move(explore);
            // An unexplored app yields no app info; otherwise only the found app's info is passed
            // on.
            if (!found) co_return std::nullopt;
            co_return found->appInfo;
        },
        .selectedText = [] { return shared<AccessibilityHelpers>().getSelectedText(); },
        .textAroundCaret = [] { return SmartInsertions::textBeforeCaret(shared<AXUIHelpers>()); },
        .ocr = &ocr,
        .activeInputName = []() -> std::optional<QString> {
            const auto& input = shared<MicrophoneManager>().activeInput();
            // No active input gives no name.
            if (!input) return std::nullopt;
            return shared<MicrophoneManager>().displayName(*input); // no server wait on the UI thread
        },
        .takeAirPodsWarning =
            [] {
                MicrophoneManager& mics = shared<MicrophoneManager>();
                // Reports the warning once: the first call that finds it pending clears the flag,
                // so later calls return false until the flag is set again.
                if (!mics.shouldWarnAboutAirPods()) return false;
                mics.setShouldWarnAboutAirPods(false);
                return true;
            },
        .fetchAnnouncements = [&session] { return session.fetchAnnouncements(); },
        .websiteDomain = QUrl(ProductAddresses::current().websiteRoot).host(),
    };
}

} // namespace

// Members are initialised in declaration order, so each argument below that names an earlier
// member sees it already built.
DictationWiring::DictationWiring()
    : m_screenCapture(makeScreenCapture()),
      m_recording(shared<AudioCaptureManager>(), shared<SessionManager>(), shared<UserPreferences>(),
                  shared<Clock>()),
      m_result(resultServices()), m_ocr(shared<UserPreferences>(), *m_screenCapture),
      m_explorers(shared<AccessibilityHelpers>(), shared<AXUIHelpers>(),
                  shared<InputPlatform>().keySynthesizer(),
                  ContextExplorers::Sources{
                      .names = [](const QString& text) { return OCR::extractProperNouns(text); },
                      .mainScreenHeight = []() -> std::optional<double> {
                          const auto screen = shared<ScreenService>().mainScreen();
                          if (!screen) return std::nullopt;
                          return screen->geometry.height();
                      },
                      .sleep = {},
                  },
                  shared<Clock>()),
      m_fileSelection(
          shared<AXUIHelpers>().guard(), shared<InputPlatform>().keySynthesizer(),
          shared<InputPlatform>().keyboardLayout(), [] { return shared<UserPreferences>().preferences(); },
          shared<Clock>()),
      m_pipeline(pipelineServices(m_recording, m_result, m_ocr, m_explorers),
                 TranscriptionPipeline::Hooks{
                     .hideNotch = hideRecordingNotch,
                     .recordDictation =
                         [] {
                             // Counted as a dictation before the memory trim below is queued.
                             shared<OneTimeEventsPreferences>().recordDictation();
                             // A dictation's buffers were freed on several threads, each holding its own
                             // malloc arena; without a trim the process keeps every one of those pages.
                             QThreadPool::globalInstance()->start([] { malloc_trim(0); });
                         },
                 })
{
    // The code editor's file selection acts on the explorer that explored the dictation's window.
    shared<PipelineServices>().defaultProcessor().setCursorAction(m_explorers.cursorAction(m_fileSelection));
}

DictationWiring::~DictationWiring() = default;

// A function-local static: built on the first call, then the same instance for the process.
template <> DictationWiring& shared<DictationWiring>()
{
    static DictationWiring wiring;
    return wiring;
}

void DictationWiring::connectHooks()
{
    // The flag makes every call after the first a no-op.
    if (m_connected) return;
    m_connected = true;
    PasteCoordinator& paste = shared<PasteCoordinator>();
    paste.setToastPresenter(
        [](const QString& title, const QString& text, const QString& type, double seconds) {
            // The string type is turned into a bar toast type before showing.
            applicationToasts().showToast(title, text, barToastType(type), seconds);
        });
    // Passed as a function, so the code is read at each paste and follows sign-in changes.
    paste.setReferralCode(referralCode);

    // The lambdas below capture this reference; the wiring is static, so it stays valid.
    TranscriptionPipeline& pipeline = m_pipeline;
    AudioCaptureManager& capture = shared<AudioCaptureManager>();
    // overlayToast() is called once here and its result copied into the lambda; capture errors
    // show as 5-second error toasts.
    capture.setToastPresenter([toast = overlayToast()](const QString& title, const QString& text) {
        toast(ToastRequest{title, text, ToastKind::error, 5.0});
    });
    // The capture's status queries and events are all answered by the pipeline.
    capture.setStatusHooks(AudioCaptureManager::StatusHooks{
        .isInitializing =
            [&pipeline] { return pipeline.status() == TranscriptionStatus::Kind::initializing; },
        .setRecording = [&pipeline] { pipeline.setStatus(TranscriptionStatus::recording()); },
        .describe = [&pipeline] { return pipeline.status().description(); },
        .captureFailed = [&pipeline] { pipeline.captureFailed(); },
        .captureStarted = [&pipeline] { pipeline.captureStarted(); },
    });
    // Each call asks the pipeline services for a new live transcriber.
    capture.setTranscriberFactory([] { return shared<PipelineServices>().makeLiveTranscriber(); });

    KeyMonitor& monitor = shared<KeyMonitor>();
    monitor.setController(&pipeline);
    // This builds the notch controller, which installs the key handlers; that is why the check
    // below follows it.
    connectRecordingNotch(pipeline);
    // Until the notch controller installs its own, the key monitor's handlers drive the controller
    // directly, as that controller would.
    if (!monitor.onFunctionKeyPress) {
        monitor.onFunctionKeyPress = [&pipeline] {
            pipeline.startRecording();
            // startRecording runs first; the status is forced to recording only if it is still
            // idle or completed afterwards.
            if (pipeline.status() == TranscriptionStatus::Kind::idle ||
                pipeline.status() == TranscriptionStatus::Kind::completed)
                pipeline.setStatus(TranscriptionStatus::recording());
        };
        monitor.onFunctionKeyRelease = [&pipeline] { pipeline.stopRecording(); };
        monitor.onCancel = [&pipeline] { pipeline.cancelRecording(true); };
    }
}

void connectDictation()
{
    shared<DictationWiring>().connectHooks();
    // connectHooks does nothing after its first call, but WhisperStreamer::prepare runs on every
    // call.
    WhisperStreamer::prepare();
}

TranscriptionPipeline& dictationPipeline()
{
    // Builds the wiring on first use if no earlier call has.
    return shared<DictationWiring>().pipeline();
}

} // namespace tarrow
