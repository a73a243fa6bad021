// The history with 10,000 saved transcripts:
// - historyLoadToFirstPage: the transcript store reads the folder, the history model receives the
//   list and hands out its first page of ten (what opening the application pays).
// - historyModelFirstPage: the same with the store already loaded (what showing the home page pays).
// - historyLoadUiBlocked: the same as the first, reporting the longest stretch the main thread could
//   not turn its event loop (ui_blocked_ms): the store's creation, then the longest gap between the
//   beats of a 1 ms timer until the first page is there.
#include "account/SessionManager.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "ui/dashboard/TranscriptsViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tarrow;

namespace {

// The fixture writes this many files, and each first-page check requires the model to list exactly
// this many.
constexpr int transcriptCount = 10000;

// Built once in main and shared by all three benchmarks; the transcript files live in a temporary
// directory that goes away with it.
struct History
{
    QTemporaryDir dir;
    LocalTranscriptSaver::Folders folders;
    SystemClock clock;
    SimPasteboard pasteboard;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<UserDefaults> defaults;
    LoggingAnalytics analytics;
    LoggingCrashReporter crashReporter;
    std::unique_ptr<SessionManager> session;

    History()
    {
        folders.transcripts = dir.filePath(QStringLiteral("Transcripts"));
        folders.recordings = dir.filePath(QStringLiteral("Recordings"));
        QDir().mkpath(folders.transcripts);
        QDir().mkpath(folders.recordings);
        for (int i = 0; i < transcriptCount; ++i) {
            // The index fills the last group as twelve zero-padded digits, so i = 42 gives an id
            // ending in 000000000042. Every id is distinct, and each date is distinct and rises
            // with i.
            const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            Json j = Json::object();
            j["id"] = id.toStdString();
            j["text"] = "A dictated sentence of ordinary length, about as long as most of them are.";
            j["date"] = 700000000.0 + i;
            QFile f(QDir(folders.transcripts).filePath(id + QStringLiteral(".json")));
            // A file that fails to open is left out, and the count check in firstPage then skips
            // the benchmark.
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(j.dump()));
        }
        BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        backend = std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), clock);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.conf")));
        session = std::make_unique<SessionManager>(*backend, *defaults, clock, analytics, crashReporter,
                                                   QStringLiteral("1.0.0"));
    }

    // Builds a fresh model, turns the event loop until it has paginated ten transcripts, and
    // destroys the model on return, so the teardown falls inside the caller's timing too.
    void firstPage(LocalTranscriptSaver& store, benchmark::State& state)
    {
        TranscriptsViewModel model({store, pasteboard, *session, clock, {}, {}, {}});
        while (model.paginatedCount() < 10)
            QCoreApplication::processEvents();
        if (model.transcriptCount() != transcriptCount)
            state.SkipWithError("not every transcript was listed");
    }
};

History* g_history = nullptr;

void historyLoadToFirstPage(benchmark::State& state)
{
    for (auto _ : state) {
        // The store is created inside the loop, so every iteration pays for reading the folder.
        LocalTranscriptSaver store(g_history->folders, g_history->clock, {});
        g_history->firstPage(store, state);
    }
}
// Wall-clock time, so the time spent turning the event loop while waiting for the first page is
// counted.
BENCHMARK(historyLoadToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void historyModelFirstPage(benchmark::State& state)
{
    // The store is created and loaded once, outside the loop, so the iterations time only the
    // model.
    LocalTranscriptSaver store(g_history->folders, g_history->clock, {});
    while (!store.isLoaded())
        QCoreApplication::processEvents();
    for (auto _ : state)
        g_history->firstPage(store, state);
}
BENCHMARK(historyModelFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void historyLoadUiBlocked(benchmark::State& state)
{
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastBeat = 0;
        qint64 longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        // Each beat records the gap since the previous one; a 1 ms timer that fires late shows how
        // long the main thread was kept from its event loop.
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastBeat);
            lastBeat = now;
        });
        beat.start();
        // Nothing can beat while the store and the model are being constructed, so that whole
        // stretch counts as one gap.
        const qint64 before = clock.nsecsElapsed();
        LocalTranscriptSaver store(g_history->folders, g_history->clock, {});
        TranscriptsViewModel model(
            {store, g_history->pasteboard, *g_history->session, g_history->clock, {}, {}, {}});
        longest = std::max(longest, clock.nsecsElapsed() - before);
        // Restarting the beat reference here keeps the construction stretch from being counted a
        // second time in the first beat's gap.
        lastBeat = clock.nsecsElapsed();
        while (model.paginatedCount() < 10)
            QCoreApplication::processEvents();
        if (model.transcriptCount() != transcriptCount)
            state.SkipWithError("not every transcript was listed");
        // Keeps the worst iteration rather than an average, so a single long stall is what gets
        // reported.
        worstMs = std::max(worstMs, double(longest) / 1e6);
    }
    state.counters["ui_blocked_ms"] = worstMs;
}
BENCHMARK(historyLoadUiBlocked)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the fixture and the benchmarks, since they rely
    // on its event loop and timers; the fixture is then built once and published through
    // g_history.
    QCoreApplication app(argc, argv);
    History history;
    g_history = &history;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
