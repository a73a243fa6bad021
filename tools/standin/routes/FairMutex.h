#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarrow::standin {

// A mutex that lets its waiters in in the order they came (a ticket lock). std::mutex lets a thread
// that gives it back and asks again at once win over one that has waited: clients that take the
// state's lock again and again (writers in a loop) would starve a sign-in that needs it once. Here every
// waiter waits for at most those that came before it.
class FairMutex
{
public:
    void lock()
    {
        std::unique_lock lock(m_mutex);
        const std::uint64_t ticket = m_next++;
        m_turn.wait(lock, [&] { return m_serving == ticket; });
    }
    bool try_lock()
    {
        std::lock_guard lock(m_mutex);
        if (m_serving != m_next) return false;
        ++m_next;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_next = 0;
    std::uint64_t m_serving = 0;
};

} // namespace tarrow::standin
