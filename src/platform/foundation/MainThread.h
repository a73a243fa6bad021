#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <functional>

namespace tarrow {

inline bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs fn on the main thread: queued from any thread, also from the main thread itself, so the
// caller never re-enters its own code. With a context, fn is dropped when the context is gone.
inline void runOnMain(std::function<void()> fn, QObject* context = nullptr)
{
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    if (context && context->thread() == app->thread()) {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
        return;
    }
    // A queued call runs in its target's thread, so a context living elsewhere only guards the call.
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn), guard = QPointer<QObject>(context), hadContext = context != nullptr] {
            if (hadContext && !guard) return;
            fn();
        },
        Qt::QueuedConnection);
}

// Runs fn at once when already on the main thread, else queues it there.
inline void runOnMainNow(std::function<void()> fn, QObject* context = nullptr)
{
    if (isMainThread()) {
        fn();
        return;
    }
    runOnMain(std::move(fn), context);
}

} // namespace tarrow
