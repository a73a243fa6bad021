#pragma once

#include "platform/accessibility/Accessibility.h"

#include <QDBusConnection>
#include <QMutex>
#include <memory>
#include <optional>

namespace tarrow {

class X11Windows;

// Elements of other applications through AT-SPI on the accessibility bus (its address comes from
// org.a11y.Bus on the session bus). Text elements answer their value, selection and caret from the
// Text interface; an application element's focused window comes from the window manager (EWMH);
// the system-wide focused element is the focused object of the application in front. Writing the
// accessibility switches turns on the desktop's accessibility (org.a11y.Status.IsEnabled), which
// is what makes Chromium and Electron applications publish their tree here.
class AtspiAccessibility final : public Accessibility
{
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isProcessTrusted(bool prompt) override;
    AXElement systemWide() override;
    AXElement application(qint32 pid) override;

    // Internal to the element classes.
    std::optional<QDBusConnection> bus();
    X11Windows& windows();
    bool enableDesktopAccessibility();

private:
    QMutex m_mutex;
    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<X11Windows> m_windows;
};

} // namespace tarrow
