#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tarrow::standin {

// Bytes of stored rows being turned into replies at once. Each reply being built holds its rows a
// few times over (text, values, the reply), so many large ones built side by side would swell
// memory and take every core; past the budget a large one waits until others are done. Small ones
// (the application's own) never wait.
class ReplyBudget
{
public:
    static constexpr std::size_t kSmall = 1024 * 1024;

    explicit ReplyBudget(std::size_t bytes) : m_total(bytes) {}
    ReplyBudget(const ReplyBudget&) = delete;
    ReplyBudget& operator=(const ReplyBudget&) = delete;

    // Holds its share of the budget until it goes out of scope.
    class Lease
    {
    public:
        Lease(ReplyBudget& budget, std::size_t bytes) : m_budget(budget)
        {
            if (bytes < kSmall) return;
            m_bytes = std::min(bytes, m_budget.m_total);
            std::unique_lock lock(m_budget.m_mutex);
            m_budget.m_freed.wait(lock, [&] { return m_budget.m_used + m_bytes <= m_budget.m_total; });
            m_budget.m_used += m_bytes;
        }
        ~Lease()
        {
            if (!m_bytes) return;
            {
                std::lock_guard lock(m_budget.m_mutex);
                m_budget.m_used -= m_bytes;
            }
            m_budget.m_freed.notify_all();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        ReplyBudget& m_budget;
        std::size_t m_bytes = 0;
    };

private:
    const std::size_t m_total;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::size_t m_used = 0;
};

} // namespace tarrow::standin
