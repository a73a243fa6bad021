/*
 * Maps the application's lifecycle events onto an ActivationPolicy and runs the single quit path.
 * requestQuit lets only the first call through. quit then races the injected endSession task
 * against a clock timer of endSessionLimitMs. Whichever finishes first calls the exit callback,
 * and it does so at most once.
 */
#include "app/shell/AppDelegate.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

#include <memory>

namespace tarrow {

AppDelegate::AppDelegate(ActivationPolicy& policy, std::function<QCoro::Task<>()> endSession,
                         std::function<void()> exit, Clock& clock, QObject* parent)
    : QObject(parent), m_policy(policy), m_endSession(std::move(endSession)), m_exit(std::move(exit)),
      m_clock(clock)
{
}

void AppDelegate::applicationWillFinishLaunching()
{
    m_policy.setPolicy(ActivationPolicy::Policy::regular);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_policy.activate();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    m_policy.setPolicy(ActivationPolicy::Policy::accessory);
    // Returning false keeps the event loop running with only the tray icon left.
    return false;
}

void AppDelegate::reopen()
{
    m_policy.setPolicy(ActivationPolicy::Policy::regular);
    m_policy.activate();
    Q_EMIT showWindowRequested();
}

void AppDelegate::requestQuit()
{
    if (m_quitting) return;
    m_quitting = true;
    [[maybe_unused]] auto task = quit();
}

QCoro::Task<> AppDelegate::quit()
{
    // Both the timer callback and the resumed coroutine may run after the delegate is gone, so
    // each checks this guard first. The shared flag stops the later of the two from exiting a
    // second time.
    QPointer<AppDelegate> self(this);
    // Whichever comes first: the session's last row written, or the limit.
    auto finished = std::make_shared<bool>(false);
    auto exitOnce = [self, finished] {
        if (*finished || !self) return;
        *finished = true;
        self->m_exit();
    };
    m_clock.singleShot(endSessionLimitMs, this, [exitOnce] {
        tlog(QStringLiteral("Quitting before the session ended"));
        exitOnce();
    });
    // Exceptions from endSession are swallowed so that a failed end still reaches exit.
    try {
        co_await m_endSession();
    } catch (...) {
    }
    exitOnce();
}

} // namespace tarrow
