/*
 * A fixed set of threads runs work taken from a bounded queue. enqueue never blocks: it refuses
 * work when the queue is full or the pool is stopping. shutdown is idempotent and joins every
 * thread. Work already running finishes, but work still queued is dropped.
 */
#include "WorkerPool.h"

#include <pthread.h>

namespace tarrow::standin {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued) : m_maxQueued(maxQueued)
{
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

bool WorkerPool::enqueue(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        // A false return leaves the caller holding the work; it runs nowhere.
        if (m_stopping || m_queue.size() >= m_maxQueued) return false;
        m_queue.push_back(std::move(work));
    }
    m_ready.notify_one();
    return true;
}

void WorkerPool::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void WorkerPool::run()
{
    ::pthread_setname_np(::pthread_self(), "gate-worker");
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Checked before the queue, so queued work is abandoned once stopping is set.
            if (m_stopping) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs outside the lock, so other workers can take work meanwhile.
        work();
    }
}

} // namespace tarrow::standin
