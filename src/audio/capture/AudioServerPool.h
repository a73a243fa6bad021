#pragma once

#include "audio/processing/SerialQueue.h"
#include "platform/foundation/MainThread.h"

#include <QPointer>
#include <QThreadPool>

namespace tarrow {

// Where every call that may wait on the audio server runs: never the UI thread (a hung server
// holds a call for seconds), and not the application's shared pool either, where other work could
// hold up the start of a recording.
QThreadPool& audioServerPool();

// Hands dispatch a job that runs work() and then done(result) on the main thread while context
// lives.
template <typename Dispatch, typename Work, typename Done>
void thenOnMain(Dispatch dispatch, QObject* context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    dispatch([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        runOnMain([guard, done, result]() mutable {
            if (guard) done(std::move(result));
        });
    });
}

// Runs work() on the audio server pool, then done(result) on the main thread while context lives.
template <typename Work, typename Done> void onAudioServer(QObject* context, Work work, Done done)
{
    thenOnMain([](auto job) { audioServerPool().start(std::move(job)); }, context, std::move(work),
               std::move(done));
}

// Device-choice work whose order matters (a default input switched for a level test and given
// back, the device list read again): one job at a time, in the order queued, never on the UI
// thread. A job holds what it needs by value; the hardware it uses must outlive it. Its one thread
// also unmaps stopped captures' rings, so that housekeeping adds no thread.
SerialQueue& audioDeviceQueue();

// Runs work() on the device queue, then done(result) on the main thread while context lives.
// Results reach the main thread in the order the work was queued.
template <typename Work, typename Done> void onAudioDeviceQueue(QObject* context, Work work, Done done)
{
    thenOnMain([](auto job) { audioDeviceQueue().async(std::move(job)); }, context, std::move(work),
               std::move(done));
}

} // namespace tarrow
