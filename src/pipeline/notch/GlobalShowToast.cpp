#include "pipeline/notch/GlobalShowToast.h"

#include "pipeline/notch/NotchController.h"
#include "platform/foundation/MainThread.h"

#include <QPointer>
#include <mutex>

namespace tarrow {
namespace {
GlobalShowToast::Factory& factory()
{
    static GlobalShowToast::Factory f;
    return f;
}
} // namespace

void GlobalShowToast::setNotchControllerFactory(Factory f)
{
    factory() = std::move(f);
}

NotchController* GlobalShowToast::notchController()
{
    static std::mutex mutex;
    static NotchController* controller = nullptr;
    const std::lock_guard lock(mutex);
    if (!controller && factory()) controller = factory()();
    return controller;
}

void GlobalShowToast::showNotchUnderMouse(NotchController* controller)
{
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
