/*
 * Timed steps of a toast's ending. fadeItem animates an item's opacity, or sets it at once when
 * the window has no compositing. runToastExit chains two single-shots on the Clock, both tied to
 * the panel. At 400 ms it starts a 300 ms fade, and at 700 ms it runs finish, clears the mask,
 * hides the panel and deletes it later.
 */
#include "overlay/ToastExit.h"

#include "platform/foundation/Clock.h"
#include "platform/screen/OverlayWindow.h"

#include <QPropertyAnimation>
#include <QQuickItem>

namespace tarrow {

void fadeItem(QQuickItem* item, double to, int ms)
{
    if (!item) return;
    // Without a compositing manager a half-transparent window shows black: change at once.
    if (auto* overlay = qobject_cast<OverlayWindow*>(item->window()); overlay && !overlay->compositing()) {
        item->setOpacity(to);
        return;
    }
    // The animation's parent is the item, and DeleteWhenStopped frees it when it ends.
    auto* animation = new QPropertyAnimation(item, "opacity", item);
    animation->setDuration(ms);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void runToastExit(OverlayWindow& panel, Clock& clock, std::function<void()> finish)
{
    OverlayWindow* window = &panel;
    clock.singleShot(400, window, [window, &clock, finish = std::move(finish)]() mutable {
        fadeItem(window->contentItem(), 0.0, 300);
        // finish runs before the mask is cleared and the window is hidden.
        clock.singleShot(300, window, [window, finish = std::move(finish)] {
            if (finish) finish();
            window->setMaskRects({});
            window->hide();
            window->deleteLater();
        });
    });
}

} // namespace tarrow
