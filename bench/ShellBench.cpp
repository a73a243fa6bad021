// Launch to dashboard with a kept session, against the local stand-in (which answers at once):
// from the stored session's restore (INITIAL_SESSION) through the "users" row read, the app
// session's start and the remote configuration's load, until the root view has shown the
// dashboard page. Counter "work_ms" stops when the loader starts to fade (the view's own 0.3 s
// hand-over to the page follows and is in the total).
//
// launchBesideAFreshBackend/0 and /1: the same launch right after a backend has started, as the
// program starts its own offline backend: without the speech model, and with its load running
// meanwhile (at the lowest priority). Counter "backend_cpu_ms" is the CPU the backend spent during
// the launch: what the model's load takes from the machine while the window is shown.
#include "StandinProcess.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "app/shell/ShellQml.h"
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"
#include "preferences/AppFileManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/UserPreferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace tarrow;

namespace {
test::StandinProcess* g_standin = nullptr;
QByteArray g_keptSession;

BackendConfig standinConfig(test::StandinProcess* standin = g_standin)
{
    BackendConfig config;
    config.baseUrl = standin->baseUrl();
    config.anonKey = test::StandinProcess::anonKey();
    return config;
}

class ClientServices final : public AppViewServices
{
public:
    explicit ClientServices(BackendClient& client) : m_client(client) {}
    bool sessionStarted() const override { return started; }
    void startSession(const QUuid&) override { started = true; }
    QCoro::Task<> endSession() override
    {
        started = false;
        co_return;
    }
    QCoro::Task<bool> userRowExists(QUuid userId) override
    {
        BackendQuery query = m_client.from(QStringLiteral("users"));
        query.select(QStringLiteral("*"))
            .eq(QStringLiteral("id"), userId.toString(QUuid::WithoutBraces))
            .limit(1);
        const Json rows = co_await query.execute();
        co_return rows.is_array() && !rows.empty();
    }
    QCoro::Task<> refreshSession() override { co_await m_client.refreshSession(); }
    QCoro::Task<> loadConfig() override
    {
        BackendQuery query = m_client.from(QStringLiteral("app_config"));
        query.select(QStringLiteral("*"));
        co_await query.execute();
    }
    void startDictationServices() override {}
    QCoro::Task<> signOut(QString scope) override { return m_client.signOut(scope); }
    void showToast(const ToastRequest&) override {}
    QString supportEmail() const override { return {}; }
    bool started = false;

private:
    BackendClient& m_client;
};

template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// CPU time (user and system) a process has used, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 /
           double(::sysconf(_SC_CLK_TCK));
}

QByteArray signedInSession(test::StandinProcess& standin)
{
    auto store = std::make_unique<MemorySessionStore>();
    MemorySessionStore* kept = store.get();
    SystemClock clock;
    BackendClient client(standinConfig(&standin), std::move(store), clock);
    run(client.signInWithPassword(QStringLiteral("alice@example.com"), QStringLiteral("alice-password-1")));
    return kept->value().value_or(QByteArray());
}

// What one launch needs besides the backend: settings, an engine with the overlay's types, the root view.
struct Launcher
{
    QTemporaryDir dir;
    AppFileManager files{{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")}};
    UserPreferences user{files};
    OnboardingPreferences onboarding{files, user};
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml overlay{engine, compositing};
    SystemClock clock;
    NotificationCenter notifications;
    AlertController alerts{clock, notifications};
    std::unique_ptr<QQmlComponent> component;

    Launcher()
    {
        onboarding.setState(OnboardingState{10, true});
        AlertController::install(engine, alerts);
        registerShellQmlTypes();
        component =
            std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/Tarrow/Shell/AppView.qml")));
    }

    // One launch with the kept session; its time in ns and the time until the loader faded (work),
    // or -1 when the dashboard did not show.
    std::pair<qint64, qint64> launch(test::StandinProcess& standin, const QByteArray& session)
    {
        auto store = std::make_unique<MemorySessionStore>();
        run(store->save(session));
        QElapsedTimer t;
        t.start();
        BackendClient client(standinConfig(&standin), std::move(store), clock);
        ClientServices services(client);
        AppViewModel model(services, onboarding, clock);
        std::unique_ptr<QObject> view(component->createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&model)}}));
        QObject::connect(&client, &BackendClient::authStateChanged, &model, &AppViewModel::handleAuthEvent);
        [[maybe_unused]] auto restore = client.initialize();
        qint64 work = -1;
        while (model.page() != QLatin1String("dashboard") || model.isLoading()) {
            if (work < 0 && model.loaderOpacity() == 0.0) work = t.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (t.elapsed() > 10000) return {-1, -1};
        }
        return {t.nsecsElapsed(), work};
    }
};

void launchToDashboard(benchmark::State& state)
{
    Launcher launcher;
    double workMs = 0;
    for (auto _ : state) {
        const auto [total, work] = launcher.launch(*g_standin, g_keptSession);
        if (total < 0) {
            state.SkipWithError("the dashboard did not show");
            break;
        }
        state.SetIterationTime(double(total) / 1e9);
        workMs += double(work) / 1e6;
    }
    state.counters["work_ms"] = workMs / double(state.iterations());
}
BENCHMARK(launchToDashboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void launchBesideAFreshBackend(benchmark::State& state)
{
    const bool loadsModel = state.range(0) != 0;
    Launcher launcher;
    double backendCpuMs = 0;
    for (auto _ : state) {
        test::StandinProcess fresh;
        if (loadsModel) fresh.setExtraArguments({QStringLiteral("--recognize")});
        QString error;
        if (!fresh.start(&error)) {
            state.SkipWithError("the backend did not start");
            break;
        }
        const QByteArray session = signedInSession(fresh);
        const double cpuBefore = cpuMs(fresh.pid());
        const auto [total, work] = launcher.launch(fresh, session);
        if (total < 0) {
            state.SkipWithError("the dashboard did not show");
            break;
        }
        state.SetIterationTime(double(total) / 1e9);
        backendCpuMs += cpuMs(fresh.pid()) - cpuBefore;
    }
    state.SetLabel(loadsModel ? "speech model loading" : "no speech model");
    state.counters["backend_cpu_ms"] = backendCpuMs / double(state.iterations());
}
BENCHMARK(launchBesideAFreshBackend)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Logger::shared().setSink([](const QString&) {});
    test::StandinProcess standin;
    QString error;
    if (!standin.start(&error)) {
        fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    g_standin = &standin;
    g_keptSession = signedInSession(standin);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
