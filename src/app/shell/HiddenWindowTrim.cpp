#include "app/shell/HiddenWindowTrim.h"

#include "platform/foundation/Clock.h"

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
