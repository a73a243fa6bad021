/*
 * Makes the notch controller on its first read, under a mutex, and forwards show and hide calls
 * from any thread to the main thread.
 */
#include "pipeline/notch/GlobalShowToast.h"

#include "pipeline/notch/NotchController.h"
#include "platform/foundation/MainThread.h"

#include <QPointer>

namespace tarrow {

GlobalShowToast::GlobalShowToast(Factory factory) : m_factory(std::move(factory)) {}

NotchController* GlobalShowToast::notchController()
{
    const std::lock_guard lock(m_mutex);
    // With an empty factory the controller stays null, so every read returns null.
    if (!m_controller && m_factory) m_controller = m_factory();
    return m_controller;
}

void GlobalShowToast::showNotchUnderMouse(NotchController* controller)
{
    // A controller destroyed before the main-thread call runs turns the call into a no-op.
    QPointer<NotchController> weak(controller);
    runOnMainNow([weak] {
        if (weak) weak->showUnderMouse();
    });
}

void GlobalShowToast::hideNotch(NotchController* controller)
{
    QPointer<NotchController> weak(controller);
    runOnMainNow([weak] {
        if (weak) weak->hide();
    });
}

} // namespace tarrow
