#include "app/shell/AppDelegate.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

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
    try {
        co_await m_endSession();
    } catch (...) {
    }
    exitOnce();
}

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void routeTerminationSignals(AppDelegate& delegate)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        delegate.requestQuit();
    });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace tarrow
