/*
 * Drives the capture I/O callback directly with ten stereo cycles into a small ring, while a
 * replaced global operator new counts this thread's heap allocations, then checks that none
 * happened and that the ring holds only whole cycles.
 */
#include "audio/capture/IOProc.h"
#include "platform/audio/sim/SimAudioHardware.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

// Counts heap allocations made by this thread while armed, to prove the I/O callback makes none
// (logging would allocate too).
namespace {
thread_local bool t_armed = false;
thread_local int t_allocations = 0;
} // namespace

// Replaces the global allocator for the whole test binary; allocations count only while this
// thread is armed, so other threads never change the tally.
void* operator new(std::size_t size)
{
    if (t_armed) ++t_allocations;
    // A zero-byte request gets one byte so each call still returns a distinct non-null pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace tarrow;

TEST(RealtimeCallback, CopiesWithoutAllocatingAndDropsWholeCyclesWhenFull)
{
    SimAudioHardware sim;
    const AudioDeviceID mic = sim.addDevice({"m", "Mic", 2, 0, 48000, false, {}});
    auto proc = IOProc::create(sim, mic, 4, 1024); // one page-rounded ring of about 4 KiB
    ASSERT_TRUE(proc);
    IOProc::State* state = proc->getState();
    std::vector<float> stereo(2 * 480, 0.5f);
    const AudioInputBuffer buffer{stereo.data(), quint32(stereo.size() * 4), 2};

    t_armed = true;
    for (int cycle = 0; cycle < 10; ++cycle)
        IOProc::ioProcFunction(&buffer, 1, state);
    // A null buffer list with zero buffers must also pass without allocating.
    IOProc::ioProcFunction(nullptr, 0, state);
    t_armed = false;

    EXPECT_EQ(t_allocations, 0);
    const size_t cycleBytes = 480 * 4;
    EXPECT_EQ(state->ring->fillCount() % cycleBytes, 0u) << "a cycle that does not fit is dropped whole";
    // The ring fills until the next 1920-byte cycle no longer fits; a 4096-byte ring, for example,
    // would stop at two cycles, 3840 bytes.
    EXPECT_EQ(state->ring->fillCount(), state->ring->capacity() / cycleBytes * cycleBytes);
}
