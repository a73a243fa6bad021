// Launch to dashboard with a kept session, against the local stand-in (which answers at once):
// from the stored session's restore (INITIAL_SESSION) through the "users" row read, the app
// session's start and the remote configuration's load, until the root view has shown the
// dashboard page. Counter "work_ms" stops when the loader starts to fade (the view's own 0.3 s
// hand-over to the page follows and is in the total).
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
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarrow;

namespace {
test::StandinProcess* g_standin = nullptr;
QByteArray g_keptSession;

BackendConfig standinConfig()
{
    BackendConfig config;
    config.baseUrl = g_standin->baseUrl();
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

void launchToDashboard(benchmark::State& state)
{
    QTemporaryDir dir;
    AppFileManager files({dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
    UserPreferences user(files);
    OnboardingPreferences onboarding(files, user);
    onboarding.setState(OnboardingState{10, true});
    QQmlEngine engine;
    CompositingWatch compositing;
    // The overlay's types and import path, as on the application's engine.
    OverlayQml overlay(engine, compositing);
    SystemClock clock;
    NotificationCenter notifications;
    AlertController alerts(clock, notifications);
    AlertController::install(engine, alerts);
    registerShellQmlTypes();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tarrow/Shell/AppView.qml")));
    double workMs = 0;
    for (auto _ : state) {
        auto store = std::make_unique<MemorySessionStore>();
        run(store->save(g_keptSession));
        QElapsedTimer t;
        t.start();
        BackendClient client(standinConfig(), std::move(store), clock);
        ClientServices services(client);
        AppViewModel model(services, onboarding, clock);
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&model)}}));
        QObject::connect(&client, &BackendClient::authStateChanged, &model, &AppViewModel::handleAuthEvent);
        [[maybe_unused]] auto restore = client.initialize();
        qint64 work = -1;
        while (model.page() != QLatin1String("dashboard") || model.isLoading()) {
            if (work < 0 && model.loaderOpacity() == 0.0) work = t.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (t.elapsed() > 10000) {
                state.SkipWithError("the dashboard did not show");
                break;
            }
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        workMs += double(work) / 1e6;
    }
    state.counters["work_ms"] = workMs / double(state.iterations());
}
BENCHMARK(launchToDashboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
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
    {
        auto store = std::make_unique<MemorySessionStore>();
        MemorySessionStore* kept = store.get();
        SystemClock clock;
        BackendClient client(standinConfig(), std::move(store), clock);
        run(client.signInWithPassword(QStringLiteral("alice@example.com"),
                                      QStringLiteral("alice-password-1")));
        g_keptSession = kept->value().value_or(QByteArray());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
