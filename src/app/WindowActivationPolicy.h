#pragma once

#include "app/shell/ActivationPolicy.h"

#include <QPointer>
#include <QWindow>

namespace tarrow {

// The activation policy on a desktop without a Dock: regular shows and raises the dashboard
// window; accessory leaves the program running with its tray icon only.
class WindowActivationPolicy final : public ActivationPolicy
{
public:
    void setWindow(QWindow* window) { m_window = window; }
    void setPolicy(Policy policy) override
    {
        m_policy = policy;
        if (!m_window) return;
        if (policy == Policy::regular)
            m_window->show();
        else
            m_window->hide();
    }
    Policy policy() const override { return m_policy; }
    void activate() override
    {
        if (!m_window || m_policy != Policy::regular) return;
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    }

private:
    QPointer<QWindow> m_window;
    Policy m_policy = Policy::regular;
};

} // namespace tarrow
