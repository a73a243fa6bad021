// The dictation's network legs against the local stand-in, which answers at once:
// - uploadArrival60s: from the recording's stop (the file is written) until the whole upload
//   request of a 60 s recording has arrived at the service (the stand-in's own arrival time).
// - uploadRoundTrip60s: the same until the transcript is back.
// - uploadPrepare60s: the part of it spent before the request leaves (reading and packing).
// - streamFlushToCompletion: from the flush until the streamed transcript's completion runs.
#include "StandinProcess.h"
#include "audio/processing/OpusRecorder.h"
#include "pipeline/ASR.h"
#include "pipeline/WhisperStreamer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

using namespace tarrow;

namespace {
test::StandinProcess* g_standin = nullptr;
QString g_recording;

QUrl predictUrl()
{
    QUrl u = g_standin->baseUrl();
    u.setPath(QStringLiteral("/environments/production/predict"));
    return u;
}

QUrl streamUrl()
{
    const auto status = g_standin->control(QStringLiteral("GET"), QStringLiteral("/__control/speech"));
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket")
                    .arg(status["ws_port"].get<int>()));
}

// Writes `seconds` of a 48 kHz mono sine in 480-sample (10 ms) buffers: for 60 s that is 2,880,000
// samples in 6000 buffers. Returns the path, or an empty string when starting or stopping fails,
// which main treats as a setup failure.
QString makeRecording(const QString& path, int seconds)
{
    OpusRecorder recorder(nullptr);
    if (!recorder.startRecording(path)) return {};
    for (int start = 0; start < seconds * 48000; start += 480) {
        AudioBuffer b;
        b.format = {48000, 1};
        for (int i = 0; i < 480; ++i)
            b.samples.push_back(float(0.3 * std::sin(0.05 * (start + i))));
        recorder.append(std::move(b));
    }
    return recorder.stopRecording().success ? path : QString();
}

// Runs the Qt event loop on this thread so replies arrive and suspended coroutines resume; there
// is no timeout, so a request that never completes hangs the benchmark.
void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void uploadRoundTrip60s(benchmark::State& state)
{
    ASR asr(
        predictUrl(), QStringLiteral("standin-speech-key"),
        [] {
            return Json{{"audio_language", "auto"}};
        },
        BackendKind::hosted);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool done = false;
        // The coroutine captures by reference and suspends at its co_await; the spin loop that
        // follows keeps these locals alive until it sets done.
        auto run = [&]() -> QCoro::Task<> {
            std::optional<QString> path = g_recording;
            std::optional<QByteArray> noBytes;
            QString text = co_await asr.transcribe(path, noBytes);
            benchmark::DoNotOptimize(text);
            done = true;
        };
        run();
        spinUntil([&] { return done; });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    // Reports the uploaded file's size so runs with different encodings can be compared.
    state.counters["bytes"] = double(QFileInfo(g_recording).size());
}
void uploadArrival60s(benchmark::State& state)
{
    ASR asr(
        predictUrl(), QStringLiteral("standin-speech-key"),
        [] {
            return Json{{"audio_language", "auto"}};
        },
        BackendKind::hosted);
    for (auto _ : state) {
        const qint64 startUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        QElapsedTimer fine;
        fine.start();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            std::optional<QString> path = g_recording;
            std::optional<QByteArray> noBytes;
            QString text = co_await asr.transcribe(path, noBytes);
            benchmark::DoNotOptimize(text);
            done = true;
        };
        run();
        spinUntil([&] { return done; });
        const auto status = g_standin->control(QStringLiteral("GET"), QStringLiteral("/__control/speech"));
        // The last recorded prediction is taken as this iteration's request.
        const qint64 arrivedUs = status["predictions"].back()["received_at_us"].get<qint64>();
        // The arrival can never exceed this iteration's own measured round trip: with arrivedUs -
        // startUs = 120000 and 0.15 s elapsed, 0.12 s is used; a negative difference is clamped to
        // zero below.
        const double arrival = std::min(double(arrivedUs - startUs) / 1e6, double(fine.nsecsElapsed()) / 1e9);
        state.SetIterationTime(std::max(arrival, 0.0));
    }
}
BENCHMARK(uploadArrival60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK(uploadRoundTrip60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void uploadPrepare60s(benchmark::State& state)
{
    ASR asr(
        predictUrl(), QStringLiteral("standin-speech-key"),
        [] {
            return Json{{"audio_language", "auto"}};
        },
        BackendKind::hosted);
    for (auto _ : state) {
        QFile f(g_recording);
        f.open(QIODevice::ReadOnly);
        // Measures only reading the file and packing the request body as MessagePack, with no
        // network involved.
        const auto packed = Json::to_msgpack(asr.makeBody(f.readAll()));
        benchmark::DoNotOptimize(packed.data());
    }
}
BENCHMARK(uploadPrepare60s)->Unit(benchmark::kMillisecond);

void streamFlushToCompletion(benchmark::State& state)
{
    VirtualClock clock; // the 5 s wait never runs out here
    const QUrl url = streamUrl();
    AudioBuffer second;
    second.format = {48000, 1};
    for (int i = 0; i < 48000; ++i)
        second.samples.push_back(float(0.3 * std::sin(0.05 * i)));
    for (auto _ : state) {
        WhisperStreamer streamer(
            url, QStringLiteral("standin-speech-key"),
            [] {
                return Json{{"audio_language", "auto"}};
            },
            clock, BackendKind::hosted);
        streamer.startStreaming();
        streamer.sendAudio(second);
        // The 50 ms settle happens before the timer starts, so connecting and sending the audio
        // stay out of the measured time.
        QElapsedTimer settle;
        settle.start();
        spinUntil([&] { return settle.elapsed() > 50; }); // connected, metadata and audio out
        bool done = false;
        QElapsedTimer t;
        t.start();
        // done is set whether or not a transcript arrives, so an empty result still ends the
        // iteration.
        streamer.stopStreamingWithFlush([&](std::optional<QString> r) {
            benchmark::DoNotOptimize(r);
            done = true;
        });
        spinUntil([&] { return done; });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(streamFlushToCompletion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An empty sink drops the application's log lines so only the benchmark's output is printed.
    Logger::shared().setSink([](const QString&) {});
    QTemporaryDir dir;
    // The recording is made once and shared by all upload benchmarks; it lives in the temporary
    // directory until main returns.
    g_recording = makeRecording(dir.filePath(QStringLiteral("recording_bench.opus")), 60);
    test::StandinProcess standin;
    QString error;
    // When only the recording failed, error stays empty and the message has no detail.
    if (g_recording.isEmpty() || !standin.start(&error)) {
        fprintf(stderr, "cannot prepare: %s\n", qPrintable(error));
        return 1;
    }
    g_standin = &standin;
    // Called after setup so that the benchmark library parses its own flags from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
