/*
 * Prepares overlays ahead of their first use. cachedComponent reuses or creates a QQmlComponent in
 * a slot the caller holds. whenReady puts off a build until that component has loaded.
 * renderOnceUnseen shows a throwaway OverlayWindow off screen until it has drawn once, then
 * destroys it. The helpers share no state: the slot and the counter belong to the caller.
 */
#include "platform/screen/OverlayWarmUp.h"

#include "platform/screen/OverlayWindow.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

namespace tarrow::OverlayWarmUp {

QQmlComponent* cachedComponent(QPointer<QQmlComponent>& slot, QQmlEngine& engine, const QUrl& url,
                               QQmlComponent::CompilationMode mode, int& compilations)
{
    // A kept component is reused unless it is still loading and the caller asks for a synchronous
    // load. For example, a slot holding an asynchronous load in progress is returned to another
    // asynchronous request, but a synchronous request replaces it with a fresh component.
    if (slot && (!slot->isLoading() || mode == QQmlComponent::Asynchronous)) return slot;
    ++compilations;
    // The engine is the parent and owns the component, and the QPointer slot clears if the engine
    // deletes it; a replaced component stays a child of the engine.
    slot = new QQmlComponent(&engine, url, mode, &engine);
    return slot;
}

void whenReady(QQmlComponent* component, std::function<void(QQmlComponent&)> build)
{
    // The QPointer makes run skip a component deleted before it fires. isReady is false on Error,
    // so a failed load builds nothing.
    auto run = [component = QPointer<QQmlComponent>(component), build = std::move(build)] {
        if (component && component->isReady()) build(*component);
    };
    // Queued: an engine torn down mid-compile still reports the status, and nothing may be built
    // on it then; a queued call to its dying component never runs.
    if (component && component->isLoading())
        QObject::connect(component, &QQmlComponent::statusChanged, component, run,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        run();
}

void renderOnceUnseen(CompositingWatch& compositing, const QSize& size,
                      const std::function<QObject*(OverlayWindow&)>& makeRoot, std::function<void()> gone)
{
    auto* window = new OverlayWindow(compositing);
    window->setGeometry(-10000, -10000, size.width(), size.height());
    QObject* root = makeRoot(*window);
    // Only a QQuickItem root is put under the content item to be drawn; other roots just live
    // alongside the window.
    if (auto* item = qobject_cast<QQuickItem*>(root)) item->setParentItem(window->contentItem());
    auto done = [window, root = QPointer<QObject>(root), gone = std::move(gone)] {
        delete root; // before the objects it binds to, which the window owns
        window->hide();
        window->deleteLater();
        if (gone) QObject::connect(window, &QObject::destroyed, gone);
    };
    // Queued, so done runs after the frame-swap handling has returned rather than inside it.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, done, Qt::QueuedConnection);
    QTimer::singleShot(2000, window, done);
    window->showWithoutFocus();
    window->setShapes({});
    window->setMaskRects({});
}

} // namespace tarrow::OverlayWarmUp
