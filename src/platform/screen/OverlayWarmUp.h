#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QSize>
#include <functional>

namespace tarrow {

class CompositingWatch;
class OverlayWindow;

// Compiling an overlay's view and starting the graphics stack for its first window take long enough
// to be felt on the first toast or notch; these helpers do both ahead of time, unseen.
namespace OverlayWarmUp {

// The component kept in slot, or a new one for url when there is none. A synchronous load does not
// take one still compiling in the loader thread (it would wait for it): it compiles its own.
// compilations counts the components made.
QQmlComponent* cachedComponent(QPointer<QQmlComponent>& slot, QQmlEngine& engine, const QUrl& url,
                               QQmlComponent::CompilationMode mode, int& compilations);

// Calls build now when the component has finished loading, otherwise once it has; nothing when it
// is gone or failed by then.
void whenReady(QQmlComponent* component, std::function<void(QQmlComponent&)> build);

// A window of size far off every screen, holding the root makeRoot creates, shown until its first
// frame (at most 2 s, for a platform that never renders), then dropped; gone runs once the window
// is destroyed.
void renderOnceUnseen(CompositingWatch& compositing, const QSize& size,
                      const std::function<QObject*(OverlayWindow&)>& makeRoot, std::function<void()> gone);

} // namespace OverlayWarmUp

} // namespace tarrow
