#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tarrow::test {

// Keeps every core busy, as a parallel compile beside the program does, for as long as it lives.
class MachineLoad
{
public:
    explicit MachineLoad(bool on = true)
    {
        for (unsigned i = 0; on && i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                volatile double x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    for (int k = 0; k < 10000; ++k)
                        x = x * 1.0000001 + 1e-9;
            });
    }
    ~MachineLoad()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace tarrow::test
