#pragma once

#include <QObject>
#include <QPointer>

class QQuickWindow;

namespace tarrow {

class Clock;
class ClockTimer;

// A program closed to the tray keeps running for hours with its window hidden. Once the window has
// stayed hidden for a moment, what only drawing needs is given back: the scene graph, its graphics
// context and caches, and the heap pages they held. Showing the window again rebuilds what it
// draws; the window's items and their state stay. The keyboard focus leaves the window while it is
// hidden and comes back with it.
class HiddenWindowTrim : public QObject
{
    Q_OBJECT

public:
    // Long enough for the closing animations and the deferred deletions to be over.
    static constexpr qint64 settleMs = 2000;

    HiddenWindowTrim(QQuickWindow& window, Clock& clock, QObject* parent = nullptr);

    // How many times the hidden window was trimmed.
    int trims() const { return m_trims; }

private:
    void visibilityChanged(bool visible);
    void trim();

    QPointer<QQuickWindow> m_window;
    ClockTimer* m_settle = nullptr;
    int m_trims = 0;
};

} // namespace tarrow
