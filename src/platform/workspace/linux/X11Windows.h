#pragma once

#include "platform/workspace/Workspace.h"

#include <QMutex>
#include <memory>
#include <optional>

struct _XDisplay;

namespace tarrow {

class X11ErrorTrap;

// Reads the window manager's EWMH properties of the X server named by DISPLAY: the active window,
// the client list and, per window, its process, class, title and icon. Thread-safe (one lock
// around its own connection). Without a display every answer is empty.
class X11Windows
{
public:
    using WindowId = unsigned long;

    explicit X11Windows(const QByteArray& displayName = {});
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    std::optional<WindowId> activeWindow();
    QList<WindowId> clientList();
    // _NET_WM_PID, else the creating client's pid from the X-Resource extension.
    std::optional<qint32> pid(WindowId window);
    // WM_CLASS as (instance, class).
    std::optional<std::pair<QString, QString>> wmClass(WindowId window);
    // _NET_WM_NAME, falling back to WM_NAME (decoded by its property type).
    std::optional<QString> title(WindowId window);
    // The largest image of _NET_WM_ICON.
    QImage icon(WindowId window);

    // The application owning a window: pid, WM_CLASS class as its name, instance as its id. Pid 0
    // when the owner's process cannot be found but its class or title can be read.
    std::optional<RunningApplication> application(WindowId window, bool withIcon);

    // Sets a STRING property of the root window unless it already has one; whether it holds one now.
    bool setRootTextIfAbsent(const char* name, const QByteArray& latin1);

private:
    struct Property;
    std::optional<Property> property(WindowId window, const char* name);
    std::optional<QString> text(WindowId window, const char* name);

    struct Closer
    {
        void operator()(_XDisplay* display) const;
    };
    QMutex m_mutex;
    std::unique_ptr<_XDisplay, Closer> m_holder;
    std::unique_ptr<X11ErrorTrap> m_trap; // goes before the connection closes
    _XDisplay* m_display = nullptr;
};

} // namespace tarrow
