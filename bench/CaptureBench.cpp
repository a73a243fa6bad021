// Cost of the capture path: one real-time device cycle (channel 0 of interleaved stereo into the
// ring) and one 50 ms poll that takes everything out in one copy.
#include "audio/capture/IOProc.h"
#include "platform/audio/sim/SimAudioHardware.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace tarrow;

namespace {

void ioProcCycle(benchmark::State& state)
{
    SimAudioHardware sim;
    const AudioDeviceID mic = sim.addDevice({"m", "Mic", 2, 0, 48000, false, {}});
    auto proc = IOProc::create(sim, mic, 4, 48000 * 60);
    IOProc::State* ring = proc->getState();
    std::vector<float> cycle(2 * size_t(state.range(0)), 0.25f);
    const AudioInputBuffer buffer{cycle.data(), quint32(cycle.size() * 4), 2};
    for (auto _ : state) {
        IOProc::ioProcFunction(&buffer, 1, ring);
        ring->ring->consume(ring->ring->fillCount()); // keep room, as the consumer would
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cycle.size() * 4));
}
BENCHMARK(ioProcCycle)->Arg(480)->Arg(4096);

void pollDequeue(benchmark::State& state)
{
    auto ring = ByteRingBuffer::create(48000 * 60 * 4);
    std::vector<float> out(2400);
    for (auto _ : state) {
        ring->produce(2400 * 4);
        auto filled = ring->readableSpan();
        std::memcpy(out.data(), filled.data(), filled.size());
        ring->consume(filled.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(pollDequeue);

} // namespace

BENCHMARK_MAIN();
