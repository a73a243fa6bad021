#pragma once

#include "platform/input/EventTap.h"
#include "platform/input/linux/X11Display.h"

#include <memory>

class QSocketNotifier;
class QTimer;

namespace tarrow {

// A tap that keeps every key from the focused application: it observes through an inner tap
// (raw events still arrive during a grab) and holds an active keyboard grab on its own connection
// while it is installed and enabled, taken on the focused window so that the window keeps its
// focus. Grabbed events are read and dropped. The handler's answer does not matter: everything is
// swallowed. While another client holds the keyboard (an open menu, a screen locker) the grab is
// retried for a while; then swallowFailed() tells the owner.
class X11SwallowAllTap final : public EventTap
{
    Q_OBJECT
public:
    static constexpr int kGrabRetryMs = 100;
    static constexpr int kGrabAttempts = 10;

    X11SwallowAllTap(QByteArray displayName, std::unique_ptr<EventTap> observer, QObject* parent = nullptr);
    ~X11SwallowAllTap() override;

    bool install(Handler handler) override;
    void remove() override;
    bool isInstalled() const override { return m_observer->isInstalled(); }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_observer->isEnabled(); }
    void setSwallowableKeys(const QSet<quint16>&) override {}
    QSet<quint16> swallowableKeys() const override { return {}; }

    // Whether the keyboard grab is held right now.
    bool isGrabbing() const { return m_grabbing; }

private:
    void updateGrab();
    void attemptGrab();
    void drain();

    QByteArray m_displayName;
    std::unique_ptr<EventTap> m_observer;
    X11Display m_display;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    int m_attempts = 0;
    bool m_grabbing = false;
};

} // namespace tarrow
