#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

namespace tarrow {

// A lock-free single-producer single-consumer byte ring. The memory is mapped twice back to back,
// so the filled region (from the tail) and the free region (from the head) are each one contiguous
// span even across the wrap: the producer writes a cycle in one copy and the consumer takes
// everything in one copy. Only the fill count is shared, changed with atomic read-modify-writes.
class ByteRingBuffer
{
public:
    // The capacity is the request rounded up to whole pages; nullptr when memory cannot be mapped.
    static std::unique_ptr<ByteRingBuffer> create(size_t requestedBytes);
    ~ByteRingBuffer();
    ByteRingBuffer(const ByteRingBuffer&) = delete;
    ByteRingBuffer& operator=(const ByteRingBuffer&) = delete;

    size_t capacity() const { return m_capacity; }
    size_t fillCount() const { return m_fill.load(std::memory_order_acquire); }

    // Producer side.
    std::span<std::byte> writableSpan();
    void produce(size_t bytes);

    // Consumer side.
    std::span<const std::byte> readableSpan() const;
    void consume(size_t bytes);

private:
    ByteRingBuffer(std::byte* memory, size_t capacity) : m_memory(memory), m_capacity(capacity) {}

    std::byte* m_memory;
    size_t m_capacity;
    size_t m_head = 0; // producer only
    size_t m_tail = 0; // consumer only
    std::atomic<size_t> m_fill{0};
};

} // namespace tarrow
