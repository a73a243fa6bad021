#pragma once

#include "platform/input/EventTap.h"

#include <QList>

namespace tarrow {

// A scriptable keyboard for tests: press()/release() turn key codes into the events a real tap
// would report (modifier keys as flags-changed with the resulting flags) and record whether each
// was swallowed or reached the focused application.
class SimEventTap final : public EventTap
{
    Q_OBJECT
public:
    using EventTap::EventTap;

    bool install(Handler handler) override;
    void remove() override;
    bool isInstalled() const override { return m_installed; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    void setSwallowableKeys(const QSet<quint16>& keys) override { m_swallowable = keys; }
    QSet<quint16> swallowableKeys() const override { return m_swallowable; }

    // Script. Each returns true when the event was swallowed.
    bool press(quint16 keyCode);
    bool release(quint16 keyCode);
    bool repeat(quint16 keyCode);
    bool post(const KeyEvent& event);

    // Events that reached the focused application / that the tap swallowed.
    const QList<KeyEvent>& delivered() const { return m_delivered; }
    const QList<KeyEvent>& swallowed() const { return m_swallowed; }
    void clearHistory();

    // Failure injection: install() fails; the system disables the tap (and re-enabling may fail).
    void setInstallFails(bool fails) { m_installFails = fails; }
    void setReenableFails(bool fails) { m_reenableFails = fails; }
    void disableBySystem();
    int installCount() const { return m_installCount; }

private:
    quint64 currentFlags() const;

    Handler m_handler;
    bool m_installed = false;
    bool m_enabled = true;
    bool m_installFails = false;
    bool m_reenableFails = false;
    int m_installCount = 0;
    QSet<quint16> m_swallowable;
    QSet<quint16> m_heldModifiers;
    QList<KeyEvent> m_delivered;
    QList<KeyEvent> m_swallowed;
};

} // namespace tarrow
