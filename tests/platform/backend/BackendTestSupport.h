#pragma once

#include "StandinProcess.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

namespace tarrow::test {

// Runs a task that must fail and returns its BackendError. (QCoro's waitFor never returns when the
// awaited task throws, so the failure is caught inside a coroutine first.)
template <typename T> BackendError expectBackendError(QCoro::Task<T> task)
{
    auto catching = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<BackendError>> {
        try {
            co_await t;
        } catch (const BackendError& e) {
            co_return e;
        }
        co_return std::nullopt;
    };
    std::optional<BackendError> error = runTask(catching(std::move(task)));
    if (error) return *error;
    ADD_FAILURE() << "expected a BackendError";
    return BackendError({}, -1, {}, {});
}

// A client wired to a fresh stand-in, with a memory store the test can look into and a record of
// every auth-state event.
class BackendFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        client = makeClient();
    }

    std::unique_ptr<BackendClient> makeClient(std::optional<QByteArray> stored = std::nullopt,
                                              int timeoutMs = 10000)
    {
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = StandinProcess::anonKey();
        config.requestTimeoutMs = timeoutMs;
        auto store = std::make_unique<MemorySessionStore>();
        if (stored) runTask(store->save(*stored));
        lastStore = store.get();
        auto c = std::make_unique<BackendClient>(config, std::move(store), systemClock);
        QObject::connect(c.get(), &BackendClient::authStateChanged,
                         [this](AuthChangeEvent e, const std::optional<AuthSession>& s) {
                             events << authChangeEventName(e) + (s ? QStringLiteral("+session") : QString());
                         });
        return c;
    }

    AuthSession signInAlice(BackendClient& c)
    {
        return runTask(
            c.signInWithPassword(QStringLiteral("alice@example.com"), QStringLiteral("alice-password-1")));
    }

    static inline const QString alice = QStringLiteral("11111111-1111-4111-8111-111111111111");
    static inline const QString bob = QStringLiteral("22222222-2222-4222-8222-222222222222");

    SystemClock systemClock; // the clients' real time-outs
    StandinProcess standin;
    std::unique_ptr<BackendClient> client;
    MemorySessionStore* lastStore = nullptr;
    QStringList events;
};

} // namespace tarrow::test
