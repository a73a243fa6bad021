#pragma once

#include "app/shell/ActivationPolicy.h"
#include "platform/screen/linux/X11WindowProbe.h"

#include <QPointer>
#include <QWindow>

namespace tarrow {

// The activation policy on a desktop without a Dock: regular shows and raises the dashboard
// window; accessory leaves the program running with its tray icon only. A window whose native
// window was destroyed from outside is made anew when it is to be shown.
class WindowActivationPolicy final : public ActivationPolicy
{
public:
    void setWindow(QWindow* window) { m_window = window; }
    void setPolicy(Policy policy) override
    {
        m_policy = policy;
        if (!m_window) return;
        if (policy == Policy::regular)
            showAlive();
        else
            m_window->hide();
    }
    Policy policy() const override { return m_policy; }
    void activate() override
    {
        if (!m_window || m_policy != Policy::regular) return;
        showAlive();
        m_window->raise();
        m_window->requestActivate();
    }

    // True while a window destroyed from outside is being made anew: its hiding is no close.
    bool recreating() const { return m_recreating; }

private:
    void showAlive()
    {
        if (m_window->handle() && !nativeWindowAlive(*m_window)) {
            // Qt still holds the dead window's id: give it up, so show() creates a new one.
            m_recreating = true;
            m_window->destroy();
            m_recreating = false;
        }
        m_window->show();
    }

    QPointer<QWindow> m_window;
    bool m_recreating = false;
    Policy m_policy = Policy::regular;
};

} // namespace tarrow
