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

// Catches the X errors of one connection while it lives and reports whether there were any (a grab
// that another client holds answers BadAccess, which must not end the process). Errors are told
// apart by connection, so traps on other threads never see each other's errors. Errors of
// connections without a trap go to the handler the process had before the first trap, unless that
// is Xlib's default, which would end the process. Traps on one connection nest. Keep one for the
// whole life of a connection whose every error its calls answer through their results.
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
