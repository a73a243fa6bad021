/*
 * Tests a byte ring buffer shared by one producer and one consumer. writableSpan and readableSpan
 * each expose a single contiguous region, produce commits written bytes, and consume frees read
 * ones. create may round the requested size up, so tests read capacity rather than assume it. The
 * helper write copies a block into the writable span and commits it.
 */
#include "audio/capture/ByteRingBuffer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace tarrow;

namespace {
// If the writable span is shorter than bytes, the ASSERT fails the test and returns from this
// helper without writing or producing.
void write(ByteRingBuffer& ring, const std::vector<std::byte>& bytes)
{
    auto span = ring.writableSpan();
    ASSERT_GE(span.size(), bytes.size());
    std::memcpy(span.data(), bytes.data(), bytes.size());
    ring.produce(bytes.size());
}
// Byte i is (7·i + seed) mod 256; e.g. seed 1 gives 1, 8, 15, … so each seed gives distinct,
// checkable data.
std::vector<std::byte> pattern(size_t n, int seed)
{
    std::vector<std::byte> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::byte((i * 7 + size_t(seed)) & 0xff);
    return v;
}
} // namespace

// Both regions stay one span across the wrap, so neither side ever splits a copy.
TEST(ByteRingBuffer, SpansStayContiguousAcrossTheWrap)
{
    auto ring = ByteRingBuffer::create(5000);
    ASSERT_TRUE(ring);
    const size_t cap = ring->capacity();
    EXPECT_GE(cap, 5000u);
    // Filling and then draining cap − 100 bytes leaves both positions 100 bytes before the end of
    // the memory, so the next full write must cross the wrap.
    write(*ring, pattern(cap - 100, 1));
    ring->consume(cap - 100);
    // An empty ring offers its whole capacity as one span even though its start is not at the
    // beginning of the memory.
    EXPECT_EQ(ring->writableSpan().size(), cap);

    const auto data = pattern(cap, 2); // starts 100 bytes before the end of the memory
    write(*ring, data);
    EXPECT_EQ(ring->writableSpan().size(), 0u);
    auto filled = ring->readableSpan();
    ASSERT_EQ(filled.size(), cap);
    EXPECT_EQ(std::memcmp(filled.data(), data.data(), cap), 0);
    ring->consume(cap);
    EXPECT_EQ(ring->fillCount(), 0u);
    EXPECT_TRUE(ring->readableSpan().empty());
}

// One producer thread and one consumer thread, no lock: every byte arrives once and in order.
TEST(ByteRingBuffer, ProducerAndConsumerThreadsKeepOrder)
{
    auto ring = ByteRingBuffer::create(4096);
    ASSERT_TRUE(ring);
    constexpr uint32_t total = 2'000'000;
    std::thread producer([&] {
        uint32_t next = 0;
        while (next < total) {
            auto span = ring->writableSpan();
            // Writes at most 257 whole words per pass. Dividing the span by 4 leaves any partial
            // trailing word unused, so no value is split between passes.
            const size_t words = std::min<size_t>(span.size() / 4, std::min<uint32_t>(257, total - next));
            for (size_t i = 0; i < words; ++i) {
                const uint32_t value = next++;
                std::memcpy(span.data() + i * 4, &value, 4);
            }
            ring->produce(words * 4);
        }
    });
    uint32_t expected = 0;
    bool inOrder = true;
    while (expected < total && inOrder) {
        auto span = ring->readableSpan();
        // Reads whole words only; consume gets words·4, so a partial word waits for the next pass.
        const size_t words = span.size() / 4;
        for (size_t i = 0; i < words && inOrder; ++i) {
            uint32_t value;
            std::memcpy(&value, span.data() + i * 4, 4);
            inOrder = value == expected++;
        }
        ring->consume(words * 4);
    }
    producer.join();
    EXPECT_TRUE(inOrder) << "first wrong value at " << expected - 1;
}
