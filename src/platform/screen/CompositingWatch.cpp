/*
 * Reports whether compositing is on. On xcb it asks an X11CompositorSelection once at
 * construction, then again through refresh each time that object calls back. A test override,
 * while set, takes precedence over the observed state. activeChanged fires only when the effective
 * answer changes.
 */
#include "platform/screen/CompositingWatch.h"

#include "platform/screen/linux/X11CompositorSelection.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tarrow {

CompositingWatch::CompositingWatch(QObject* parent) : QObject(parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_x11 = new X11CompositorSelection([this] { refresh(); }, this);
        // Other platforms keep the default of true.
        m_active = m_x11->hasOwner();
    }
}

bool CompositingWatch::isActive() const
{
    return m_override.value_or(m_active);
}

void CompositingWatch::setOverride(std::optional<bool> active)
{
    const bool before = isActive();
    m_override = active;
    // The effective value is compared, so pinning the answer it already gives emits nothing.
    if (isActive() != before) Q_EMIT activeChanged(isActive());
}

void CompositingWatch::refresh()
{
    const bool before = isActive();
    // Without an X11 watcher this gives false; in this file refresh is only called from that
    // watcher's callback.
    m_active = m_x11 && m_x11->hasOwner();
    if (isActive() != before) Q_EMIT activeChanged(isActive());
}

} // namespace tarrow
