#pragma once

#include <QThreadPool>
#include <atomic>

namespace tarrow {

// The workers guarded element reads run on, and how many reads given up on still hang there. Made
// by whoever makes the readers and shared by them; its destruction waits for its workers.
struct AXGuardPool
{
    // While this many given-up reads still hang, further guarded reads are refused.
    static constexpr int kMaxAbandoned = 4;

    AXGuardPool() { pool.setMaxThreadCount(kMaxAbandoned + 2); }
    AXGuardPool(const AXGuardPool&) = delete;
    AXGuardPool& operator=(const AXGuardPool&) = delete;

    std::atomic_int abandoned{0}; // before the pool: workers still count down while it is destroyed
    QThreadPool pool;
};

} // namespace tarrow
