// The dictation controller's own latencies, on the sim platform:
// - releaseToUploadOnWire60s: from the key release (stopRecording) of a 60 s dictation until the
//   stand-in (its own process, as the application runs it offline) has received the whole upload
//   request, by its own clock. The encoding already ran while recording, so this is the last
//   poll's audio, the file's finish, the read, the packing and the transfer. The stand-in keeps
//   an idle connection open for 5 s: "kept" runs the next dictation within that time, "fresh"
//   after it, as after a real 60 s dictation.
// - pressToCaptureRunning: from startRecording until the capture reports it runs (the status
//   moves to recording).
// - resultStage500Words: the result stage's text work (caret adaptation, British spelling, 20
//   dictionary replacements, clean-up, formatting, style) for a 500-word dictation.
// - pressOnPulseAudio/<load>: the same controller on the real PulseAudio backend against a private
//   server (a null sink's monitor fed by pacat at its own pace), with 0 or one busy thread per core
//   beside it: from startRecording until the first captured buffer reaches the recorder (the
//   iteration time) and until the UI thread runs the notch's show (counter notch_ms).
//   Run with TARROW_BENCH_PULSE=1; needs pulseaudio and pacat.
#include "StandinProcess.h"
#include "account/ErrorLogger.h"
#include "account/InteractionLogger.h"
#include "account/SessionManager.h"
#include "audio/recording/AudioCaptureManager.h"
#include "desktop/PasteCoordinator.h"
#include "pipeline/DictionaryTerms.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "pipeline/PipelineServices.h"
#include "pipeline/RecordingManager.h"
#include "pipeline/ResultManager.h"
#include "pipeline/TranscriptionPipeline.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/sim/SimAudioHardware.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/input/sim/SimKeyboardLayout.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "preferences/AppFileManager.h"
#include "preferences/LanguageConversionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "support/MachineLoad.h"
#include "support/PrivatePulseServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

using namespace tarrow;

namespace {

class NoTerms final : public DictionaryTerms
{
public:
    std::vector<GlossaryItem> personalItems() const override { return {}; }
    QStringList enabledTeamTerms() const override { return {}; }
};

test::StandinProcess* g_standin = nullptr;

qint64 wallMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// When the stand-in had the last upload's whole request, by the wall clock.
qint64 lastArrivalUs()
{
    const auto status = g_standin->control(QStringLiteral("GET"), QStringLiteral("/__control/speech"));
    const auto& predictions = status["predictions"];
    return predictions.empty() ? 0 : predictions.back()["received_at_us"].get<qint64>();
}

void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Notes when the first captured buffer reaches the recorder (on its encoding queue).
class FirstBufferProbe final : public LiveTranscriber
{
public:
    explicit FirstBufferProbe(std::function<void()> first) : m_first(std::move(first)) {}
    void start() override {}
    void sendAudio(const AudioBuffer& buffer) override
    {
        if (buffer.frames() > 0 && !m_seen.exchange(true)) m_first();
    }
    void finish(bool, Completion completion) override { completion(std::nullopt); }

private:
    std::function<void()> m_first;
    std::atomic<bool> m_seen{false};
};

struct Road
{
    explicit Road(AudioHardware* realHardware = nullptr);

    QTemporaryDir dir;
    VirtualClock clock;
    SystemClock system;
    LogCapture quiet;
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    AudioDeviceID mic =
        sim.addDevice({"mic", "USB Microphone", 1, 0, 48000, false, SimSignal::sine(220, 0.2f)});
    std::optional<IdentifiableAudioDevice> input = IdentifiableAudioDevice::defaultInput();
    // The sim device in virtual time, or a real backend polled in real time.
    AudioHardware* hardware = &sim;
    Clock* captureClock = &clock;
    AppFileManager files{
        AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")}};
    UserPreferences preferences{files};
    BackendConfig config = [this] {
        BackendConfig c;
        c.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        c.speechPredictUrl = g_standin->baseUrl();
        c.speechPredictUrl.setPath(QStringLiteral("/environments/production/predict"));
        c.speechApiKey = QStringLiteral("standin-speech-key");
        c.middlewareBaseUrl = c.baseUrl;
        c.webApiBaseUrl = c.baseUrl;
        return c;
    }();
    BackendClient backend{config, std::make_unique<MemorySessionStore>(), system};
    UserDefaults defaults{dir.filePath("defaults.conf")};
    LoggingAnalytics analytics;
    LoggingCrashReporter crashReporter;
    SessionManager session{backend, defaults, clock, analytics, crashReporter, QStringLiteral("1.0.0")};
    NoTerms terms;
    ErrorLogger errorLogger{backend, clock};
    OpusRecorder2 recorder{{*hardware, [this] { return input; }, [] { return false; }, {}},
                           std::make_unique<OpusRecorder>(),
                           *captureClock};
    AudioLevelMonitor meter{8, clock};
    int started = 0;
    std::unique_ptr<TranscriptionPipeline> pipeline;
    AudioCaptureManager capture{
        {recorder,
         meter,
         *hardware,
         [this] { return input; },
         [this] { return dir.filePath("Recordings"); },
         [] { return false; },
         [](const QString&, const QString&) {},
         {[this] { return pipeline->status() == TranscriptionStatus::Kind::initializing; },
          [this] {
              ++started;
              pipeline->setStatus(TranscriptionStatus::recording());
          },
          [] { return QString(); },
          {}}},
        *captureClock};
    RecordingManager recording{capture, session, preferences, clock};
    SimPasteboard board;
    SimKeySynthesizer keys;
    SimKeyboardLayout keyboard;
    KeyboardLayoutDetector layout{keyboard};
    PasteCoordinator paste{board, keys, layout, clock};
    PersonalizationPreferences personalization{files};
    LanguageConversionManager languages{QStringLiteral(":/tarrow/american_spellings.json")};
    InteractionLogger interactions{backend, clock};
    LocalTranscriptSaver saver{
        {dir.filePath("Transcripts"), dir.filePath("Recordings"), std::nullopt}, clock, {}};
    std::vector<GlossaryItem> glossary;
    ResultManager result{{preferences, personalization, languages, session, paste, interactions, analytics,
                          saver, clock, [this] { return glossary; }, [] { return QMap<QString, QString>{}; },
                          QStringLiteral("https://tarrow.example")}};
    PipelineServices services{{config, preferences, session, terms, errorLogger, analytics, clock, {}}};

    std::function<void()> onNotch;

    void build()
    {
        QDir().mkpath(dir.filePath("Recordings"));
        sim.setDefaultInput(mic);
        UserModel user;
        user.id = QUuid::createUuid();
        session.setCurrentUser(user);
        pipeline = std::make_unique<TranscriptionPipeline>(
            TranscriptionPipeline::Services{
                recording,
                result,
                services.transcriptionProcessor(),
                services.commandProcessor(),
                services.defaultProcessor(),
                saver,
                preferences,
                session,
                analytics,
                clock,
                {},
                {},
                [this] {
                    if (onNotch) onNotch();
                },
                []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::pair<QString, QString>> { co_return std::pair<QString, QString>{}; },
                nullptr,
                {},
                {},
                {},
                {},
                QString()},
            TranscriptionPipeline::Hooks{});
    }

    // Starts a dictation and waits until the capture runs; the real time it took.
    double start()
    {
        const int before = started;
        QElapsedTimer t;
        t.start();
        pipeline->startRecording();
        spinUntil([&] { return started > before; });
        return double(t.nsecsElapsed()) / 1e9;
    }
    void speak(int seconds)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            sim.pump(mic, 480);
            clock.advance(10);
        }
        QCoreApplication::processEvents();
    }
    void end()
    {
        auto cancel = pipeline->cancelRecordingTask(false);
        spinUntil([&] { return cancel.isReady(); });
        spinUntil([&] { return pipeline->status() == TranscriptionStatus::Kind::completed; });
    }
};

Road::Road(AudioHardware* realHardware)
    : hardware(realHardware ? realHardware : &sim),
      captureClock(realHardware ? static_cast<Clock*>(&system) : &clock)
{
    build();
}

Road* g_road = nullptr;

void pressOnPulseAudio(benchmark::State& state)
{
    if (!qEnvironmentVariableIsSet("TARROW_BENCH_PULSE") || !test::PrivatePulseServer::available()) {
        state.SkipWithError("set TARROW_BENCH_PULSE=1 (needs pulseaudio and pacat)");
        return;
    }
    test::PrivatePulseServer server(
        QStringLiteral("load-module module-null-sink sink_name=feed rate=48000 channels=1\n"
                       "load-module module-remap-source master=feed.monitor source_name=mic channels=1\n"
                       "set-default-source mic\n"));
    if (!server.start()) {
        state.SkipWithError("private PulseAudio did not start");
        return;
    }
    QProcess player;
    player.start(QStringLiteral("pacat"),
                 {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=20"),
                  QStringLiteral("--device=feed"), QStringLiteral("/dev/urandom")});
    player.waitForStarted(5000);
    auto hardware = std::make_unique<PulseAudioHardware>();
    for (int i = 0; i < 100 && !hardware->isConnected(); ++i)
        QThread::msleep(20);
    auto road = std::make_unique<Road>(hardware.get());
    test::MachineLoad load(state.range(0) != 0);
    QElapsedTimer t;
    std::atomic<qint64> firstBufferNs{-1};
    qint64 notchNs = -1;
    road->onNotch = [&] { notchNs = t.nsecsElapsed(); };
    road->capture.setTranscriberFactory([&]() -> std::shared_ptr<LiveTranscriber> {
        return std::make_shared<FirstBufferProbe>([&] { firstBufferNs = t.nsecsElapsed(); });
    });
    std::vector<double> notch, first;
    for (auto _ : state) {
        firstBufferNs = -1;
        notchNs = -1;
        t.start();
        road->pipeline->startRecording();
        spinUntil([&] { return firstBufferNs >= 0 && notchNs >= 0; });
        state.SetIterationTime(double(firstBufferNs) / 1e9);
        first.push_back(double(firstBufferNs) / 1e6);
        notch.push_back(double(notchNs) / 1e6);
        QThread::msleep(200);
        road->end();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_buffer_median_ms"] = median(first);
    state.counters["first_buffer_max_ms"] =
        first.empty() ? 0.0 : *std::max_element(first.begin(), first.end());
    state.counters["notch_median_ms"] = median(notch);
    state.counters["notch_max_ms"] = notch.empty() ? 0.0 : *std::max_element(notch.begin(), notch.end());
    road.reset();
    hardware.reset();
    player.kill();
    player.waitForFinished(2000);
}
BENCHMARK(pressOnPulseAudio)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void releaseToUploadOnWire60s(benchmark::State& state, int idleMs)
{
    Road& road = *g_road;
    std::vector<double> times;
    for (auto _ : state) {
        road.start();
        road.speak(60);
        // Pumped faster than real time: let the encoder catch up, as it does while a user speaks,
        // and leave the kept connection idle as long as asked.
        QElapsedTimer idle;
        idle.start();
        spinUntil([&] { return idle.elapsed() >= std::max(1500, idleMs); });
        // The last poll's worth of audio is still waiting at the release.
        road.sim.pump(road.mic, 2400);
        road.clock.advance(50);
        const qint64 before = lastArrivalUs();
        const qint64 startUs = wallMicroseconds();
        road.pipeline->stopRecording();
        qint64 arrivedUs = 0;
        spinUntil([&] {
            arrivedUs = lastArrivalUs();
            return arrivedUs != before;
        });
        state.SetIterationTime(double(arrivedUs - startUs) / 1e6);
        times.push_back(double(arrivedUs - startUs) / 1e3);
        spinUntil([&] { return !road.pipeline->isProcessing(); });
        spinUntil([&] { return road.pipeline->status() == TranscriptionStatus::Kind::completed; });
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["min_ms"] = times.empty() ? 0.0 : times.front();
    state.counters["max_ms"] = times.empty() ? 0.0 : times.back();
}
BENCHMARK_CAPTURE(releaseToUploadOnWire60s, kept, 1500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(releaseToUploadOnWire60s, fresh, 6000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void pressToCaptureRunning(benchmark::State& state)
{
    Road& road = *g_road;
    for (auto _ : state) {
        state.SetIterationTime(road.start());
        road.speak(1);
        road.end();
    }
}
BENCHMARK(pressToCaptureRunning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void resultStage500Words(benchmark::State& state)
{
    Road& road = *g_road;
    road.preferences.update([](Preferences& p) {
        p.selectedLanguages = {AppLanguage::english, AppLanguage::britishEnglish};
    });
    road.glossary.clear();
    for (int i = 0; i < 20; ++i) {
        GlossaryItem g;
        g.term = QStringLiteral("term%1").arg(i);
        g.replacementTerm = QStringLiteral("Term %1").arg(i);
        g.isReplacement = true;
        road.glossary.push_back(g);
    }
    const QStringList words = {"we",   "should", "organize", "the",     "color",    "review", "*coughs*",
                               "with", "term3",  "and",      "analyze", "behavior", "—",      "then",
                               "ship", "it",     ",",        "okay",    "."};
    QString text;
    for (int i = 0; i < 500; ++i)
        text += words[i % words.size()] + QLatin1Char(' ');
    AppInfo mail;
    mail.appName = QStringLiteral("Mail");
    for (auto _ : state) {
        QString out = road.result.finalText(text, mail, QStringLiteral("Dear team,"), QString());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(resultStage500Words)->Unit(benchmark::kMicrosecond);

// The same without British spelling, to show what the spelling map costs.
void resultStage500WordsNoSpelling(benchmark::State& state)
{
    Road& road = *g_road;
    road.preferences.update([](Preferences& p) { p.selectedLanguages = {AppLanguage::english}; });
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("we should review term3 with the team , okay . ");
    for (auto _ : state) {
        QString out = road.result.finalText(text, std::nullopt, QString(), QString());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(resultStage500WordsNoSpelling)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::StandinProcess standin;
    QString error;
    if (!standin.start(&error)) {
        fprintf(stderr, "cannot start the stand-in: %s\n", qPrintable(error));
        return 1;
    }
    g_standin = &standin;
    Road road;
    g_road = &road;
    // TARROW_BENCH_LOG=1: every log line with the wall clock in microseconds, to see where the
    // release's time goes.
    if (qEnvironmentVariableIsSet("TARROW_BENCH_LOG"))
        Logger::shared().setSink([](const QString& line) {
            fprintf(stderr, "%lld %s\n", static_cast<long long>(wallMicroseconds()), qPrintable(line));
        });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
