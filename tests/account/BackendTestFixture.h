#pragma once

#include "StandinProcess.h"
#include "account/SessionManager.h"
#include "account/SupabaseSessionManager.h"
#include "account/ToastFunction.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"
#include "platform/telemetry/sim/RecordingCrashReporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace tarrow::test {

// Kept in lowercase: tests lower server row ids before comparing, and match log lines against the
// toUpper() form.
inline const QString aliceId = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString teamArchers = QStringLiteral("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
inline const QString teamBakers = QStringLiteral("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");

// A session manager over a backend client talking to a private stand-in. The services' waits run on
// a virtual clock; the backend client keeps real time for its own request time-outs.
class BackendTest : public ::testing::Test
{
protected:
    using Json = StandinProcess::Json;

    void SetUp() override
    {
        QString error;
        // A fatal failure here ends SetUp early, and gtest then skips the test body, so backend
        // and session are never used unbuilt.
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = StandinProcess::anonKey();
        // Each test gets a new client and a new session store, so no sign-in carries over from an
        // earlier test.
        backend =
            std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), systemClock);
        // The defaults file lives in this test's temporary directory, so stored values such as the
        // device identifier start absent.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.conf")));
        // The manager waits on the virtual clock, so its timers move only when the test advances
        // it. Session rows carry "1.2.3" as app_version.
        session = std::make_unique<SessionManager>(*backend, *defaults, clock, analytics, reporter,
                                                   QStringLiteral("1.2.3"));
        // Toasts are collected instead of shown, so tests can assert that none was raised.
        session->setToastFunction([this](const ToastRequest& t) { toasts.push_back(t); });
        // The counters let tests prove that no expiry or restore was announced.
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::SessionExpired),
                                                 &observerContext,
                                                 [this](const QVariantMap&) { ++expiredPosts; });
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::SessionRestored),
                                                 &observerContext,
                                                 [this](const QVariantMap&) { ++restoredPosts; });
    }

    // Turns the event loop (real time, for the stand-in's replies) and moves virtual time in steps
    // until pred holds.
    bool pump(const std::function<bool()>& pred, qint64 stepMs = 500, int maxSteps = 400)
    {
        // The predicate is checked both before and after a 5 ms real turn, and time is advanced
        // only if it still fails. A reply that arrives during the turn therefore costs no virtual
        // time. Defaults allow 400 × 500 ms = 200 s of virtual time.
        for (int i = 0; i < maxSteps; ++i) {
            if (pred()) return true;
            QEventLoop loop;
            // The timer quits the nested loop even when no other event arrives, so exec always
            // returns.
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
            if (pred()) return true;
            clock.advance(stepMs);
        }
        return pred();
    }

    template <typename T> T run(QCoro::Task<T> task)
    {
        // The check is non-fatal, so a task that never gets ready is reported and waitFor still
        // collects it.
        EXPECT_TRUE(pump([&] { return task.isReady(); }));
        return QCoro::waitFor(std::move(task));
    }

    void signIn(const QString& email = QStringLiteral("alice@example.com"),
                const QString& password = QStringLiteral("alice-password-1"))
    {
        run(backend->signInWithPassword(email, password));
    }

    // Signs Alice in and starts her app session up to the running refresh loop.
    void startAliceSession();

    // Callers set body or delayMs on the returned copy before passing it to setFault.
    static StandinProcess::Fault fault(const QString& path, const QString& method = {}, int status = 0)
    {
        StandinProcess::Fault f;
        f.path = path;
        f.method = method;
        f.status = status;
        return f;
    }

    int requestCount(const QString& path, const QString& method = {})
    {
        int n = 0;
        for (const auto& e : standin.requestsTo(path))
            if (method.isEmpty() || e["method"] == method.toStdString()) ++n;
        return n;
    }

    StandinProcess standin;
    QTemporaryDir dir;
    // Starting at the real current time keeps recorded timestamps plausible.
    VirtualClock clock{QDateTime::currentDateTimeUtc()};
    SystemClock systemClock;
    LogCapture log;
    RecordingAnalytics analytics;
    RecordingCrashReporter reporter;
    QObject observerContext;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SessionManager> session;
    std::vector<ToastRequest> toasts;
    int expiredPosts = 0;
    int restoredPosts = 0;
};

} // namespace tarrow::test

namespace tarrow::test {

inline void BackendTest::startAliceSession()
{
    signIn();
    session->startSession(QUuid(aliceId));
    // Waiting for the refresh loop lets callers advance the clock straight into a scheduled
    // refresh.
    ASSERT_TRUE(pump([&] { return session->keeper().isLoopRunning(); }));
}

} // namespace tarrow::test
