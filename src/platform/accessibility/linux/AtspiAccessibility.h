#pragma once

#include "platform/accessibility/AXTextOffsets.h"
#include "platform/accessibility/Accessibility.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <memory>
#include <optional>

namespace tarrow {

class X11Windows;

// Elements of other applications through AT-SPI on the accessibility bus (its address comes from
// org.a11y.Bus on the session bus). Text elements answer their value, selection and caret from the
// Text interface; an application element's focused window comes from the window manager (EWMH);
// the system-wide focused element is the focused object of the application in front. Writing the
// accessibility switches turns on the desktop's accessibility (org.a11y.Status.IsEnabled), which
// is what makes Chromium and Electron applications publish their tree here; Qt 5 programs look
// only at start-up and not at that switch, so the bus address is also published on the root window
// (AT_SPI_BUS), which they do read. Text offsets are
// converted from what each application's toolkit really sends (see textOffsetUnit).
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
    // What the text offsets of the application on this bus name count, from its toolkit; kept per
    // bus name (the bus never gives a name to a second connection).
    AXTextOffsets::Unit textOffsetUnit(const QString& service);

private:
    QMutex m_mutex;
    QHash<QString, AXTextOffsets::Unit> m_offsetUnits;
    std::optional<QDBusConnection> m_bus;
    QByteArray m_address; // of the accessibility bus, once known
    std::unique_ptr<X11Windows> m_windows;
    std::atomic<bool> m_desktopEnabled{false}; // turned on once the grant was seen
};

} // namespace tarrow
