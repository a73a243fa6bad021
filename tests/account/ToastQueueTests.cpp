// Queued toasts: a view model that raises a toast must not see it shown inside its own call, and a
// toast whose owner is gone must not show.
#include "account/ToastFunction.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tarrow;

namespace {

// Each function() result appends the request and whether it ran on the QCoreApplication thread.
// The lambda captures this, so the Recorder has to outlive every queued toast; each test keeps
// that by calling processEvents before it returns.
struct Recorder
{
    std::vector<ToastRequest> shown;
    std::vector<bool> onMainThread;
    ToastFunction function()
    {
        return [this](const ToastRequest& t) {
            shown.push_back(t);
            onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        };
    }
};

} // namespace

TEST(ToastQueueTest, ShowsOnALaterTurnInOrderWithTheRequestUnchanged)
{
    Recorder recorder;
    queueToast(recorder.function(), {"First", "one", ToastKind::success, 2.0});
    queueToast(recorder.function(), {"Second", "two", ToastKind::error, 3.0});
    // This check is made before any event is processed, so it proves that queueToast defers the
    // call rather than making it at once.
    EXPECT_TRUE(recorder.shown.empty()) << "shown inside the caller's own call";

    // A single processEvents pass delivers both toasts, in the order they were queued, with every
    // field as passed.
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.shown.size(), 2u);
    EXPECT_EQ(recorder.shown[0].title, "First");
    EXPECT_EQ(recorder.shown[0].description, "one");
    EXPECT_EQ(recorder.shown[0].kind, ToastKind::success);
    EXPECT_EQ(recorder.shown[0].seconds, 2.0);
    EXPECT_EQ(recorder.shown[1].title, "Second");
}

TEST(ToastQueueTest, DropsTheToastOfAContextThatIsGoneAndIgnoresAnEmptyFunction)
{
    Recorder recorder;
    auto owner = std::make_unique<QObject>();
    // owner is reset below before any event is processed, so this toast's context is already
    // destroyed when its turn comes.
    queueToast(recorder.function(), {"Gone", "", ToastKind::info, 3.0}, owner.get());
    QObject kept;
    queueToast(recorder.function(), {"Kept", "", ToastKind::info, 3.0}, &kept);
    // An empty function cannot reach the recorder. This call only has to leave the other two
    // queued toasts undisturbed.
    queueToast(ToastFunction(), {"Nobody", "", ToastKind::info, 3.0});
    owner.reset();

    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].title, "Kept");
}

TEST(ToastQueueTest, AToastFromAWorkerThreadShowsOnTheMainThread)
{
    Recorder recorder;
    QObject context;
    // The lambda captures recorder and context by reference. They stay alive because wait()
    // returns only once the thread has finished.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        queueToast(recorder.function(), {"Worker", "", ToastKind::warning, 3.0}, &context);
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));

    // context was created on the main thread, so this processEvents on the main thread is what
    // must run the toast.
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_TRUE(recorder.onMainThread[0]);
}
