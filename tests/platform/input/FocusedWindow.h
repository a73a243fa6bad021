#pragma once

#include <QByteArray>
#include <QStringList>

namespace tarrow::test {

// A mapped window holding the keyboard focus of an X display: stands in for the focused
// application. Kept free of X headers (their macros clash with GoogleTest).
class FocusedWindow
{
public:
    explicit FocusedWindow(const QByteArray& display);
    ~FocusedWindow();
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    // Key presses received so far, as keysym names with "Ctrl+" when Control was down ("a", "Ctrl+v").
    QStringList pressed();
    // Presses and releases in order, a release as "^name" ("Escape", "^Escape").
    QStringList events();
    // Whether the server holds any key down (its core keyboard state).
    bool anyKeyDown();

private:
    void drain();

    void* m_display;
    unsigned long m_window;
    QStringList m_pressed;
    QStringList m_events;
};

// Another client holding an active grab of the keyboard (a screen locker, an open menu).
class KeyboardGrabber
{
public:
    explicit KeyboardGrabber(const QByteArray& display);
    ~KeyboardGrabber();
    KeyboardGrabber(const KeyboardGrabber&) = delete;
    KeyboardGrabber& operator=(const KeyboardGrabber&) = delete;
    bool active() const { return m_active; }

private:
    void* m_display;
    bool m_active = false;
};

} // namespace tarrow::test
