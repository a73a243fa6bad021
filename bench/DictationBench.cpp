// The dictation controller's own latencies, on the sim platform:
// - releaseToUploadOnWire60s: from the key release (stopRecording) of a 60 s dictation until the
//   whole upload request has arrived at a local listener. The encoding already ran while recording,
//   so this is the file's finish, the read and the packing.
// - pressToCaptureRunning: from startRecording until the capture reports it runs (the status
//   moves to recording).
// - resultStage500Words: the result stage's text work (caret adaptation, British spelling, 20
//   dictionary replacements, clean-up, formatting, style) for a 500-word dictation.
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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace tarrow;

namespace {

class NoTerms final : public DictionaryTerms
{
public:
    std::vector<GlossaryItem> personalItems() const override { return {}; }
    QStringList enabledTeamTerms() const override { return {}; }
};

// Notes when a whole request (headers and Content-Length bytes) has arrived, then hangs up.
class ArrivalListener
{
public:
    ArrivalListener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    QByteArray seen = s->property("seen").toByteArray() + s->readAll();
                    s->setProperty("seen", seen);
                    const qsizetype end = seen.indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const QByteArray headers = seen.left(end).toLower();
                    const qsizetype at = headers.indexOf("content-length:");
                    const qint64 length = at < 0 ? 0 : headers.mid(at + 15).split('\r').first().trimmed().toLongLong();
                    if (seen.size() - end - 4 < length) return;
                    arrived = true;
                    s->abort();
                    s->deleteLater();
                });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/environments/production/predict").arg(server.serverPort()));
    }
    QTcpServer server;
    bool arrived = false;
};

void spinUntil(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Road
{
    QTemporaryDir dir;
    VirtualClock clock;
    ScopedClock scoped{clock};
    SystemClock system;
    LogCapture quiet;
    ArrivalListener listener;
    SimAudioHardware sim{SimAudioHardware::Mode::Pump};
    AudioDeviceID mic = sim.addDevice({"mic", "USB Microphone", 1, 0, 48000, false, SimSignal::sine(220, 0.2f)});
    std::optional<IdentifiableAudioDevice> input = IdentifiableAudioDevice::defaultInput();
    AppFileManager files{AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")}};
    UserPreferences preferences{files};
    BackendConfig config = [this] {
        BackendConfig c;
        c.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        c.speechPredictUrl = listener.url();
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
    OpusRecorder2 recorder{{sim, [this] { return input; }, [] { return false; }, {}},
                           std::make_unique<OpusRecorder>(), clock};
    AudioLevelMonitor meter{8, clock};
    int started = 0;
    std::unique_ptr<TranscriptionPipeline> pipeline;
    AudioCaptureManager capture{
        {recorder, meter, sim, [this] { return input; }, [this] { return dir.filePath("Recordings"); },
         [] { return false; }, [](const QString&, const QString&) {},
         {[this] { return pipeline->status() == TranscriptionStatus::Kind::initializing; },
          [this] {
              ++started;
              pipeline->setStatus(TranscriptionStatus::recording());
          },
          [] { return QString(); }, {}}},
        clock};
    RecordingManager recording{capture, session, preferences, clock};
    SimPasteboard board;
    SimKeySynthesizer keys;
    SimKeyboardLayout keyboard;
    KeyboardLayoutDetector layout{keyboard};
    PasteCoordinator paste{board, keys, layout, clock};
    PersonalizationPreferences personalization{files};
    LanguageConversionManager languages{QStringLiteral(":/tarrow/american_spellings.json")};
    InteractionLogger interactions{backend, clock};
    LocalTranscriptSaver saver{{dir.filePath("Transcripts"), dir.filePath("Recordings"), std::nullopt}, clock, {}};
    std::vector<GlossaryItem> glossary;
    ResultManager result{{preferences, personalization, languages, session, paste, interactions, analytics, saver,
                          clock, [this] { return glossary; }, [] { return QMap<QString, QString>{}; },
                          QStringLiteral("https://tarrow.example")}};
    PipelineServices services{{config, preferences, session, terms, errorLogger, analytics, clock, {}}};

    Road()
    {
        QDir().mkpath(dir.filePath("Recordings"));
        sim.setDefaultInput(mic);
        UserModel user;
        user.id = QUuid::createUuid();
        session.setCurrentUser(user);
        pipeline = std::make_unique<TranscriptionPipeline>(
            TranscriptionPipeline::Services{
                recording, result, services.transcriptionProcessor(), services.commandProcessor(),
                services.defaultProcessor(), saver, preferences, session, analytics, clock, {}, {}, {},
                []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                []() -> QCoro::Task<std::pair<QString, QString>> { co_return std::pair<QString, QString>{}; },
        nullptr, {}, {}, {}, {}, QString()},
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

Road* g_road = nullptr;

void releaseToUploadOnWire60s(benchmark::State& state)
{
    Road& road = *g_road;
    for (auto _ : state) {
        road.start();
        road.speak(60);
        // Pumped faster than real time: let the encoder catch up, as it does while a user speaks.
        QThread::msleep(1500);
        QCoreApplication::processEvents();
        road.listener.arrived = false;
        QElapsedTimer t;
        t.start();
        road.pipeline->stopRecording();
        spinUntil([&] { return road.listener.arrived; });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        spinUntil([&] { return !road.pipeline->isProcessing(); });
        spinUntil([&] { return road.pipeline->status() == TranscriptionStatus::Kind::completed; });
    }
}
BENCHMARK(releaseToUploadOnWire60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
    road.preferences.update([](Preferences& p) { p.selectedLanguages = {AppLanguage::english, AppLanguage::britishEnglish}; });
    road.glossary.clear();
    for (int i = 0; i < 20; ++i) {
        GlossaryItem g;
        g.term = QStringLiteral("term%1").arg(i);
        g.replacementTerm = QStringLiteral("Term %1").arg(i);
        g.isReplacement = true;
        road.glossary.push_back(g);
    }
    const QStringList words = {"we", "should", "organize", "the", "color", "review", "*coughs*", "with", "term3",
                               "and", "analyze", "behavior", "—", "then", "ship", "it", ",", "okay", "."};
    QString text;
    for (int i = 0; i < 500; ++i) text += words[i % words.size()] + QLatin1Char(' ');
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
    for (int i = 0; i < 50; ++i) text += QStringLiteral("we should review term3 with the team , okay . ");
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
    Road road;
    g_road = &road;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
