#pragma once

#include "app/shell/ActivationPolicy.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace tarrow {

class Clock;

// Application-level events: regular while the window is up, accessory once it is closed, and the
// one quit path (tray, application menu, SIGTERM, SIGINT) that ends the app session first.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 endSessionLimitMs = 3000;

    // endSession: writes the session's last row; exit: leaves the event loop.
    AppDelegate(ActivationPolicy& policy, std::function<QCoro::Task<>()> endSession,
                std::function<void()> exit, Clock& clock, QObject* parent = nullptr);

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The window was closed: the program stays in the tray. Always false (never quit here).
    bool applicationShouldTerminateAfterLastWindowClosed();
    // "Open Dashboard": regular again and in front.
    void reopen();
    // Ends the app session (waiting at most endSessionLimitMs), then exits. Later calls while
    // quitting are ignored.
    void requestQuit();
    bool isQuitting() const { return m_quitting; }

Q_SIGNALS:
    void showWindowRequested();

private:
    QCoro::Task<> quit();

    ActivationPolicy& m_policy;
    std::function<QCoro::Task<>()> m_endSession;
    std::function<void()> m_exit;
    Clock& m_clock;
    bool m_quitting = false;
};

} // namespace tarrow
