/*
 * Runs queued closures one at a time, in queue order, on one dedicated thread started in the
 * constructor. async appends under the mutex and wakes the worker, sync wraps the task so it
 * signals a local condition variable and waits for it, and the destructor sets the stop flag and
 * joins.
 */
#include "audio/processing/SerialQueue.h"

#include <pthread.h>

namespace tarrow {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_thread([this] { run(); })
{
    // Thread names are limited to 15 characters; keep the distinctive end of the label.
    const std::string name = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    pthread_setname_np(m_thread.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task)
{
    // Running inline on the queue's own thread prevents a deadlock, because waiting there would
    // block the only thread able to run the task.
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // The worker leaves only when stopping and the queue is empty, so tasks queued before
            // destruction still run.
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace tarrow
