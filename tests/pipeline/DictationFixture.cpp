/*
 * Assembles one dictation path and the helpers that drive it: SetUp builds the sim microphone and
 * keyboard, recorder, capture front end, result stage, backend services and pipeline, then routes
 * key-monitor callbacks into the pipeline. The capture hooks update capturesStarted and
 * capturesFailed, which press() polls to know a capture began. Several lambdas read pipeline or
 * services lazily, so each must exist before the first key press but not before the lambda is
 * built. TearDown drains pool and event-loop work before destroying the monitor and then the
 * pipeline.
 */
#include "DictationFixture.h"

#include "platform/foundation/ProductAddresses.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <iostream>

namespace tarrow::test {

void DictationTest::SetUp()
{
    MiddlewareTest::SetUp();
    if (HasFatalFailure()) return;
    speech = std::make_unique<SpeechStandin>(SpeechStandin{standin});
    // Scripts one recogniser segment whose text carries surrounding spaces, so a pasted "Hello
    // world." shows the result stage trimmed it.
    speech->script(Json{{"segments", Json::array({Json{{"text", " Hello world. "}}})}});
    signIn();
    session->setCurrentUser(ann(true));

    const auto wav = SimSignal::fromWavFile(QStringLiteral(TARROW_TEST_DATA_DIR "/speech/hello-world.wav"));
    ASSERT_TRUE(wav);
    mic = sim.addDevice({"usb-mic", "USB Microphone", 1, 0, 16000, false, *wav});
    sim.setDefaultInput(mic);

    const QString root = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(recordingsDirOf(root));
    // The device lambda reads the member input on each call, so a test can change input after
    // SetUp.
    recorder = std::make_unique<OpusRecorder2>(
        OpusRecorder2::Dependencies{sim, [this] { return input; }, [] { return false; }, {}},
        std::make_unique<OpusRecorder>(), clock);
    meter = std::make_unique<AudioLevelMonitor>(8, clock);
    capture = std::make_unique<AudioCaptureManager>(
        AudioCaptureManager::Dependencies{
            *recorder,
            *meter,
            sim,
            [this] { return input; },
            [root] { return recordingsDirOf(root); },
            [] { return false; },
            [this](const QString& title, const QString& text) {
                shown.push_back({title, text, ToastKind::error, 5.0});
            },
            {[this] { return pipeline->status() == TranscriptionStatus::Kind::initializing; },
             [this] {
                 ++capturesStarted;
                 pipeline->setStatus(TranscriptionStatus::recording());
             },
             [this] { return pipeline->status().description(); },
             [this] {
                 ++capturesFailed;
                 pipeline->captureFailed();
             },
             [this] {
                 // Snapshotting the toast count lets a test tell toasts shown before this capture
                 // started from those shown after.
                 toastsAtCaptureStart = int(shown.size());
                 pipeline->captureStarted();
             }}},
        clock);
    recording = std::make_unique<RecordingManager>(*capture, *session, *preferences, clock);

    // The pasteboard starts with the user's own text so a test can check it is restored after the
    // dictation's paste.
    board.copyFromOtherApp({{PasteboardType::plainText, "the user's own copy"}});
    layout = std::make_unique<KeyboardLayoutDetector>(keyboard);
    paste = std::make_unique<PasteCoordinator>(board, field, *layout, clock);
    personalization = std::make_unique<PersonalizationPreferences>(*files);
    languages =
        std::make_unique<LanguageConversionManager>(QStringLiteral(":/tarrow/american_spellings.json"));
    interactionLogger = std::make_unique<InteractionLogger>(*backend, clock);
    ToastFunction toast = [this](const ToastRequest& t) { shown.push_back(t); };
    saver = std::make_unique<LocalTranscriptSaver>(
        LocalTranscriptSaver::Folders{root + QStringLiteral("/Transcripts"), recordingsDirOf(root),
                                      std::nullopt},
        clock, toast);
    result = std::make_unique<ResultManager>(ResultManager::Dependencies{
        *preferences, *personalization, *languages, *session, *paste, *interactionLogger, analytics, *saver,
        clock, [this] { return glossary; }, [] { return QMap<QString, QString>{}; },
        ProductAddresses::current().websiteRoot});
    // Yields an empty string when nobody is signed in or the user has no referral code.
    paste->setReferralCode([this] {
        const auto& user = session->currentUser();
        return user && user->referralCode ? *user->referralCode : QString();
    });

    BackendConfig config;
    config.baseUrl = standin.baseUrl();
    config.anonKey = StandinProcess::anonKey();
    config.speechPredictUrl = speech->predictUrl();
    config.speechStreamUrl = speech->streamUrl();
    config.speechApiKey = SpeechStandin::apiKey();
    config.middlewareBaseUrl = standin.baseUrl();
    config.webApiBaseUrl = standin.baseUrl();
    // Taken from embeddedBackend, so a subclass must set that flag before SetUp runs, as its
    // comment says.
    config.offline = embeddedBackend;
    services = std::make_unique<PipelineServices>(PipelineServices::Dependencies{
        config, *preferences, *session, terms, *errorLogger, analytics, clock, toast});
    // The factory is called per capture, so it always reaches the services built above.
    capture->setTranscriberFactory([this] { return services->makeLiveTranscriber(); });

    AppInfo editor;
    editor.appName = QStringLiteral("TextEdit");
    editor.bundleId = QStringLiteral("org.example.TextEdit");
    editor.windowTitle = QStringLiteral("Notes");
    TranscriptionPipeline::Services deps{
        *recording,
        *result,
        services->transcriptionProcessor(),
        services->commandProcessor(),
        services->defaultProcessor(),
        *saver,
        *preferences,
        *session,
        analytics,
        clock,
        toast,
        [this](TranscriptionPipeline::Sound s) {
            // Any sound other than start or end is recorded as "limit".
            sounds << (s == TranscriptionPipeline::Sound::start ? "start"
                       : s == TranscriptionPipeline::Sound::end ? "end"
                                                                : "limit");
        },
        {},
        [editor]() -> QCoro::Task<std::optional<AppInfo>> { co_return editor; },
        []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        []() -> QCoro::Task<std::pair<QString, QString>> { co_return std::pair<QString, QString>{}; },
        nullptr,
        [this] { return activeInput; },
        {},
        {},
        {},
        QString()};
    pipeline = std::make_unique<TranscriptionPipeline>(
        deps, TranscriptionPipeline::Hooks{{}, [this] { ++dictationsCounted; }});
    // Using the pipeline as context drops this connection when the pipeline is destroyed.
    QObject::connect(pipeline.get(), &TranscriptionPipeline::statusChanged, pipeline.get(),
                     [this] { statuses << pipeline->status().description(); });

    auto tap = std::make_unique<SimEventTap>();
    // keys is a raw view of the tap; ownership moves into the monitor below, so keys is valid only
    // while monitor lives.
    keys = tap.get();
    monitor = std::make_unique<KeyMonitor>(
        std::move(tap), [this] { return hotkeys; }, flags, clock);
    monitor->setController(pipeline.get());
    // What the notch model installs.
    monitor->onFunctionKeyPress = [this] {
        pipeline->startRecording();
        // The status is forced to recording only if startRecording left it idle or completed.
        if (pipeline->status() == TranscriptionStatus::Kind::idle ||
            pipeline->status() == TranscriptionStatus::Kind::completed)
            pipeline->setStatus(TranscriptionStatus::recording());
    };
    monitor->onFunctionKeyRelease = [this] { pipeline->stopRecording(); };
    monitor->onCancel = [this] { pipeline->cancelRecording(true); };
    scriptStyler();
    // Clearing the log leaves each test only its own requests to inspect.
    standin.clearLog();
}

void DictationTest::scriptStyler()
{
    StandinProcess::Fault styled = fault(QStringLiteral("/llm/normal"), QStringLiteral("POST"), 200);
    styled.body = Json{{"result", "Hello world."}};
    standin.setFault(styled);
}

void DictationTest::TearDown()
{
    if (HasFailure()) std::cerr << log.lines().join(QLatin1Char('\n')).toStdString() << std::endl;
    // Work nobody waits for (transcript writes on the pool, log uploads) ends before the services go.
    if (pipeline) {
        // Pumped events can queue new pool tasks, so the pool is drained both before and after the
        // pump.
        QThreadPool::globalInstance()->waitForDone(5000);
        pump([] { return false; }, 100, 10);
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::processEvents();
    }
    // The monitor holds the pipeline as its controller, so it must go first.
    monitor.reset();
    pipeline.reset();
    MiddlewareTest::TearDown();
}

void DictationTest::speak(qint64 ms)
{
    // Each step feeds 160 frames and advances 10 ms of virtual time; 1000 ms takes 100 steps, and
    // a length that is not a multiple of 10 rounds up (15 ms takes 2).
    for (qint64 t = 0; t < ms; t += 10) {
        sim.pump(mic, 160);
        clock.advance(10);
        QCoreApplication::processEvents();
    }
}

void DictationTest::press(quint16 key)
{
    const auto status = pipeline->status();
    // Only a press from idle or completed starts a dictation; other presses return at once.
    const bool starts =
        status == TranscriptionStatus::Kind::idle || status == TranscriptionStatus::Kind::completed;
    const int started = capturesStarted, failed = capturesFailed;
    keys->press(key);
    // Compares against snapshots taken before the press, so captures counted earlier do not
    // satisfy the wait; the wait's result is ignored.
    if (starts) waitUntil([&] { return capturesStarted > started || capturesFailed > failed; }, 5000);
}

void DictationTest::hold(quint16 key, qint64 ms)
{
    press(key);
    speak(ms);
    // Released only after the speech is fed, so the whole clip falls inside the capture.
    keys->release(key);
}

bool DictationTest::settle()
{
    // Allows up to 2000 steps of 100 ms of virtual time.
    const bool ended = pump(
        [this] {
            return pipeline->status() == TranscriptionStatus::Kind::completed && !pipeline->isProcessing() &&
                   !paste->restorePending();
        },
        100, 2000);
    // The paste is queued after the end; its keystroke and the clipboard's return take ~1 s more.
    pump([] { return false; }, 100, 20);
    // Reports false if the first wait failed, even when the restore later finishes.
    return ended && pump([this] { return !paste->restorePending(); }, 100, 200);
}

QStringList DictationTest::toastTitles() const
{
    QStringList titles;
    // Titles keep the order the toasts were shown in, duplicates included.
    for (const auto& t : shown)
        titles << t.title;
    return titles;
}

std::optional<ToastRequest> DictationTest::toastTitled(const QString& title) const
{
    // Returns the earliest toast with that title.
    for (const auto& t : shown)
        if (t.title == title) return t;
    return std::nullopt;
}

} // namespace tarrow::test
