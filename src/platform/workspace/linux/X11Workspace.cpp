#include "platform/workspace/linux/X11Workspace.h"

#include "platform/foundation/Clock.h"

#include <QDBusConnection>

namespace tarrow {

namespace {
constexpr qint64 kLaunchPollMs = 2000;
}

X11Workspace::X11Workspace(QObject* parent) : X11Workspace(Clock::shared(), {}, parent) {}

X11Workspace::X11Workspace(Clock& clock, const QByteArray& displayName, QObject* parent)
    : Workspace(parent), m_windows(displayName)
{
    for (const auto& app : runningApplications())
        m_knownPids.insert(app.pid);
    m_poll = clock.repeating(kLaunchPollMs, this, [this] { pollLaunches(); });
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    auto window = m_windows.activeWindow();
    if (!window) return std::nullopt;
    return m_windows.application(*window, true);
}

QList<RunningApplication> X11Workspace::runningApplications()
{
    QList<RunningApplication> out;
    QSet<qint32> seen;
    for (auto window : m_windows.clientList()) {
        auto app = m_windows.application(window, false);
        if (!app || app->pid <= 0 || seen.contains(app->pid)) continue;
        seen.insert(app->pid);
        out.append(*app);
    }
    return out;
}

void X11Workspace::pollLaunches()
{
    const auto running = runningApplications();
    QSet<qint32> now;
    for (const auto& app : running) {
        now.insert(app.pid);
        if (!m_knownPids.contains(app.pid))
            Q_EMIT didLaunchApplication({{applicationKey, QVariant::fromValue(app)}});
    }
    m_knownPids = now;
}

void X11Workspace::onPrepareForSleep(bool sleeping)
{
    if (!sleeping) Q_EMIT didWake();
}

} // namespace tarrow
