#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace tarrow::test {

// Holds every thread of the global pool, so work handed to it waits until open() (or the end of
// the scope): what runs off the main thread can then be caught mid-way, deterministically.
class PoolGate
{
public:
    PoolGate() : m_state(std::make_shared<State>())
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i)
            pool->start([state = m_state] {
                state->held.release();
                state->open.acquire();
            });
        m_state->held.acquire(m_count);
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

    void open()
    {
        if (m_opened) return;
        m_opened = true;
        m_state->open.release(m_count);
    }

private:
    // Shared with the held threads, which may still be leaving when the gate goes.
    struct State
    {
        QSemaphore held;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
    int m_count = 0;
    bool m_opened = false;
};

} // namespace tarrow::test
