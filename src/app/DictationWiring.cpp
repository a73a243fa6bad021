#include "app/DictationWiring.h"

#include "app/NotchWiring.h"
#include "app/shell/ToastBridge.h"
#include "account/InteractionLogger.h"
#include "account/SessionManager.h"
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
#include "pipeline/ocr/OCRManager.h"
#include "platform/audio/AudioHardware.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Platform.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/InputPlatform.h"
#include "platform/ocr/OCR.h"
#include "platform/ocr/linux/X11ScreenCapture.h"
#include "platform/ocr/sim/SimScreenCapture.h"
#include "platform/telemetry/Analytics.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/OneTimeEventsPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"

#include <QThreadPool>
#include <QUrl>

#include <malloc.h>

namespace tarrow {

namespace {

ScreenCapture& screenCapture()
{
    if (platformKind() == PlatformKind::Sim) {
        static SimScreenCapture sim;
        return sim;
    }
    static X11ScreenCapture x11;
    return x11;
}

QString referralCode()
{
    const auto& user = SessionManager::shared().currentUser();
    return user && user->referralCode ? *user->referralCode : QString();
}

TranscriptionPipeline* g_pipeline = nullptr;

} // namespace

TranscriptionPipeline& dictationPipeline()
{
    Q_ASSERT(g_pipeline);
    return *g_pipeline;
}

void connectDictation()
{
    if (g_pipeline) return;
    UserPreferences& prefs = UserPreferences::shared();
    SessionManager& session = SessionManager::shared();
    Clock& clock = Clock::shared();
    PipelineServices& services = PipelineServices::shared();
    const ProductAddresses& addresses = ProductAddresses::current();
    ToastFunction toast = overlayToast();

    PasteCoordinator& paste = PasteCoordinator::shared();
    paste.setToastPresenter([](const QString& title, const QString& text, const QString& type, double seconds) {
        NewGlobalShowToast::showToast(title, text, barToastType(type), seconds);
    });
    paste.setReferralCode(referralCode);

    AudioCaptureManager& capture = AudioCaptureManager::shared();
    static RecordingManager recording(capture, session, prefs, clock);
    static ResultManager result(ResultManager::Dependencies{
        prefs, PersonalizationPreferences::shared(), LanguageConversionManager::shared(), session, paste,
        InteractionLogger::shared(), Analytics::shared(), LocalTranscriptSaver::shared(), clock,
        [] { return GlossaryService::shared().glossaryItems(); },
        [] { return TeamGlossaryPreferences::shared().enabledTeamReplacements(); }, addresses.websiteRoot});
    static OCRManager ocr(prefs, screenCapture());
    static ContextExplorers explorers(
        AccessibilityHelpers::shared(), AXUIHelpers::shared(), InputPlatform::shared().keySynthesizer(),
        ContextExplorers::Sources{[](const QString& text) { return OCR::extractProperNouns(text); }, {}, {}}, clock);

    TranscriptionPipeline::Services deps{
        recording,
        result,
        services.transcriptionProcessor(),
        services.commandProcessor(),
        services.defaultProcessor(),
        LocalTranscriptSaver::shared(),
        prefs,
        session,
        Analytics::shared(),
        clock,
        toast,
        [](TranscriptionPipeline::Sound sound) {
            AudioEffectsPlayer& player = AudioEffectsPlayer::shared();
            player.play(sound == TranscriptionPipeline::Sound::start ? player.startSound()
                        : sound == TranscriptionPipeline::Sound::end ? player.endSound()
                                                                     : player.premiumSound());
        },
        showRecordingNotch,
        [] { return AccessibilityHelpers::shared().getFrontmostAppInfo(); },
        []() -> QCoro::Task<std::optional<AppInfo>> {
            auto explore = explorers.exploreFrontmostApp();
            std::optional<ExploredApp> found = co_await std::move(explore);
            if (!found) co_return std::nullopt;
            co_return found->appInfo;
        },
        [] { return AccessibilityHelpers::shared().getSelectedText(); },
        [] { return SmartInsertions::textBeforeCaret(AXUIHelpers::shared()); },
        &ocr,
        []() -> std::optional<QString> {
            const auto& input = MicrophoneManager::shared().activeInput();
            if (!input) return std::nullopt;
            return input->displayName(AudioHardware::shared());
        },
        [] {
            MicrophoneManager& mics = MicrophoneManager::shared();
            if (!mics.shouldWarnAboutAirPods()) return false;
            mics.setShouldWarnAboutAirPods(false);
            return true;
        },
        [&session] { return session.fetchAnnouncements(); },
        {},
        QUrl(addresses.websiteRoot).host()};
    static TranscriptionPipeline pipeline(
        deps, TranscriptionPipeline::Hooks{hideRecordingNotch, [] {
                  OneTimeEventsPreferences::shared().recordDictation();
                  // A dictation's buffers were freed on several threads, each holding its own malloc
                  // arena; without a trim the process keeps every one of those pages.
                  QThreadPool::globalInstance()->start([] { malloc_trim(0); });
              }});
    g_pipeline = &pipeline;

    capture.setToastPresenter([toast](const QString& title, const QString& text) {
        toast(ToastRequest{title, text, ToastKind::error, 5.0});
    });
    capture.setStatusHooks(AudioCaptureManager::StatusHooks{
        [] { return dictationPipeline().status() == TranscriptionStatus::Kind::initializing; },
        [] { dictationPipeline().setStatus(TranscriptionStatus::recording()); },
        [] { return dictationPipeline().status().description(); },
        [] { dictationPipeline().captureFailed(); }});
    capture.setTranscriberFactory([&services] { return services.makeLiveTranscriber(); });

    KeyMonitor& monitor = KeyMonitor::shared();
    monitor.setController(&pipeline);
    connectRecordingNotch(pipeline);
    // Until the notch controller installs its own, the key monitor's handlers drive the controller
    // directly, as that controller would.
    if (!monitor.onFunctionKeyPress) {
        monitor.onFunctionKeyPress = [] {
            TranscriptionPipeline& p = dictationPipeline();
            p.startRecording();
            if (p.status() == TranscriptionStatus::Kind::idle || p.status() == TranscriptionStatus::Kind::completed)
                p.setStatus(TranscriptionStatus::recording());
        };
        monitor.onFunctionKeyRelease = [] { dictationPipeline().stopRecording(); };
        monitor.onCancel = [] { dictationPipeline().cancelRecording(true); };
    }
}

} // namespace tarrow
