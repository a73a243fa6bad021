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

private:
    void* m_display;
    unsigned long m_window;
    QStringList m_pressed;
};

} // namespace tarrow::test
