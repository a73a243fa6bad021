#pragma once

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

namespace tarrow::test {

// Keeps every core busy, as a parallel compile beside the program does, for as long as it lives.
// `perCore` threads per core this process may run on (as `make -j$(nproc)` counts them): on a
// machine restricted to two of its eight cores, eight would be a load no compile makes.
class MachineLoad
{
public:
    explicit MachineLoad(bool on = true, unsigned perCore = 1)
    {
        for (unsigned i = 0; on && i < perCore * std::max(2u, usableCores()); ++i)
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
    static unsigned usableCores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0) return unsigned(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }

    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace tarrow::test
