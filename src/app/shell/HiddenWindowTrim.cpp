#include "app/shell/HiddenWindowTrim.h"

#include "platform/foundation/Clock.h"

#include <QQuickItem>
#include <QQuickWindow>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarrow {

HiddenWindowTrim::HiddenWindowTrim(QQuickWindow& window, Clock& clock, QObject* parent)
    : QObject(parent), m_window(&window), m_settle(clock.createTimer(this))
{
    connect(m_settle, &ClockTimer::timeout, this, &HiddenWindowTrim::trim);
    connect(&window, &QWindow::visibleChanged, this, &HiddenWindowTrim::visibilityChanged);
}

void HiddenWindowTrim::visibilityChanged(bool visible)
{
    // A hidden window has no keyboard focus, whatever the window manager said last: without this a
    // focused field would keep blinking its cursor, waking the program twice a second. Focus scopes
    // remember their focused item, so showing the window gives the focus back where it was.
    if (m_window && m_window->contentItem())
        m_window->contentItem()->setFocus(visible, Qt::ActiveWindowFocusReason);
    if (visible)
        m_settle->stop();
    else
        m_settle->start(settleMs);
}

void HiddenWindowTrim::trim()
{
    if (!m_window || m_window->isVisible()) return;
    // A hidden window needs neither its scene graph nor its graphics context. The flags count
    // only while releasing, so a minimised window keeps both as before. (The render loop Qt
    // uses when it renders on the GUI thread keeps them until the window is destroyed and only
    // drops its caches here.)
    const bool keepSceneGraph = m_window->isPersistentSceneGraph();
    const bool keepGraphics = m_window->isPersistentGraphics();
    m_window->setPersistentSceneGraph(false);
    m_window->setPersistentGraphics(false);
    m_window->releaseResources();
    m_window->setPersistentSceneGraph(keepSceneGraph);
    m_window->setPersistentGraphics(keepGraphics);
#if defined(__GLIBC__)
    // What was released sits in the allocator's arenas (one per thread that drew) until handed
    // back to the system.
    malloc_trim(0);
#endif
    ++m_trims;
}

} // namespace tarrow
