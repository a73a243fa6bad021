#pragma once

#include <QByteArray>

typedef struct _XDisplay Display;

namespace tarrow {

// One Xlib connection, closed on destruction. An empty name means $DISPLAY.
class X11Display
{
public:
    X11Display() = default;
    explicit X11Display(const QByteArray& name);
    ~X11Display();
    X11Display(X11Display&& other) noexcept;
    X11Display& operator=(X11Display&& other) noexcept;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    Display* get() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }
    int fd() const;

private:
    Display* m_display = nullptr;
};

// Reports whether X requests made on this thread while it lives failed (a grab that another
// client holds answers BadAccess, which must not end the process). X errors outside a trap are
// ignored, never fatal.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    // Syncs with the server and answers whether an error arrived since construction.
    bool failed();

private:
    Display* m_display;
};

} // namespace tarrow
