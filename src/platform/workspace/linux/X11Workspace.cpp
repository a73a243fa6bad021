/*
 * Reports the X11 desktop's applications and events. The constructor opens a second connection
 * that watches the root window's client list, and records the pids already running so they are not
 * reported as launches. It also subscribes to logind's PrepareForSleep and asks logind for the
 * session path without waiting. Each client-list change drains that connection's events and
 * compares the current pids with the recorded ones, emitting didLaunchApplication for new ones.
 * Once the session path arrives, its LockedHint is read and then followed through
 * PropertiesChanged, keeping m_locked current.
 */
#include "platform/workspace/linux/X11Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSocketNotifier>
// Last: Xlib's macros (None, Bool…) would clash with the headers above.
#include <X11/Xlib.h>

namespace tarrow {

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
} // namespace

X11Workspace::X11Workspace(const QByteArray& displayName, QObject* parent)
    : Workspace(parent), m_windows(displayName)
{
    // The watch is set up before the pids are recorded, so a launch between the two is still seen.
    watchClientList(displayName);
    for (const auto& app : runningApplications())
        m_knownPids.insert(app.pid);
    // logind sends PrepareForSleep(true) before sleep and PrepareForSleep(false) after resume.
    QDBusConnection::systemBus().connect(
        kLogin1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    // Our session: the caller's, or the user's graphical one when we run outside any ("auto").
    // Asked without waiting: logind may be slow or absent.
    auto call = QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // If logind fails or is absent, no session is watched and the lock state stays false.
        if (!reply.isError()) watchSession(reply.value().path());
    });
}

X11Workspace::~X11Workspace() = default;

void X11Workspace::watchClientList(const QByteArray& displayName)
{
    // Selected before the first read, so no change falls between the two.
    m_watch = X11Display(displayName);
    // A connection of its own, separate from m_windows, whose socket the notifier watches; without
    // it no launch is ever reported.
    Display* display = m_watch.get();
    if (!display) return;
    m_clientListAtom = XInternAtom(display, "_NET_CLIENT_LIST", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XFlush(display);
    m_watchNotifier = std::make_unique<QSocketNotifier>(m_watch.fd(), QSocketNotifier::Read);
    connect(m_watchNotifier.get(), &QSocketNotifier::activated, this, &X11Workspace::onWatchReadable);
}

void X11Workspace::onWatchReadable()
{
    // A burst of changes is read once.
    Display* display = m_watch.get();
    bool changed = false;
    // Drains every queued event; changes to other root properties, such as the active window, are
    // read and ignored.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_clientListAtom) changed = true;
    }
    if (changed) readLaunches();
}

void X11Workspace::watchSession(const QString& path)
{
    m_sessionPath = path;
    // Subscribed before the first read, so a change made after that read still arrives.
    QDBusConnection::systemBus().connect(kLogin1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("PropertiesChanged"), this,
                                         SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    readLockedHint();
}

void X11Workspace::readLockedHint()
{
    auto call = QDBusMessage::createMethodCall(
        kLogin1, m_sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kSessionInterface << QStringLiteral("LockedHint");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // The reply's variant holds the boolean; an error leaves m_locked as it was.
        if (!reply.isError()) m_locked = reply.value().variant().toBool();
    });
}

void X11Workspace::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList& invalidated)
{
    if (interface != kSessionInterface) return;
    // A changed value comes with the signal itself; an invalidated one must be asked for again.
    if (changed.contains(QStringLiteral("LockedHint")))
        m_locked = changed.value(QStringLiteral("LockedHint")).toBool();
    else if (invalidated.contains(QStringLiteral("LockedHint")))
        readLockedHint();
}

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    auto window = m_windows.activeWindow();
    if (!window) return std::nullopt;
    // Read with its icon, unlike the entries of runningApplications.
    return m_windows.application(*window, true);
}

QList<RunningApplication> X11Workspace::runningApplications()
{
    QList<RunningApplication> out;
    QSet<qint32> seen;
    for (auto window : m_windows.clientList()) {
        auto app = m_windows.application(window, false);
        // One entry per pid, taken from its first window in client-list order; windows with no
        // known pid (0) are dropped.
        if (!app || app->pid <= 0 || seen.contains(app->pid)) continue;
        seen.insert(app->pid);
        out.append(*app);
    }
    return out;
}

// Example: known {10, 20} and now {20, 30} emits for 30 only and keeps {20, 30}; a pid that leaves
// and returns counts as a launch again.
void X11Workspace::readLaunches()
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
    // Only the resume half means wake.
    if (!sleeping) Q_EMIT didWake();
}

} // namespace tarrow
