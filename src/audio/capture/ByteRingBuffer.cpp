/*
 * Builds a ring from one page-rounded memfd mapped twice, back to back, into a region reserved at
 * double size; head and tail wrap modulo capacity while spans run on into the mirror copy.
 */
#include "audio/capture/ByteRingBuffer.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace tarrow {

std::unique_ptr<ByteRingBuffer> ByteRingBuffer::create(size_t requestedBytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, at least one: with 4096-byte pages, 10000 bytes gives 12288 and 0
    // gives 4096.
    const size_t capacity = std::max<size_t>(page, (requestedBytes + page - 1) / page * page);
    const int fd = memfd_create("tarrow-ring", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* region = MAP_FAILED;
    if (ftruncate(fd, off_t(capacity)) == 0)
        region = mmap(nullptr, capacity * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    bool mapped = region != MAP_FAILED;
    if (mapped) {
        auto* base = static_cast<std::byte*>(region);
        mapped = mmap(base, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED &&
                 mmap(base + capacity, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) !=
                     MAP_FAILED;
        if (!mapped) munmap(region, capacity * 2);
    }
    close(fd);
    if (!mapped) return nullptr;
    return std::unique_ptr<ByteRingBuffer>(new ByteRingBuffer(static_cast<std::byte*>(region), capacity));
}

ByteRingBuffer::~ByteRingBuffer()
{
    munmap(m_memory, m_capacity * 2);
}

std::span<std::byte> ByteRingBuffer::writableSpan()
{
    // Free space is capacity minus fill, counted from the head; the span may reach into the second
    // mapping.
    return {m_memory + m_head, m_capacity - fillCount()};
}

void ByteRingBuffer::produce(size_t bytes)
{
    m_head = (m_head + bytes) % m_capacity;
    m_fill.fetch_add(bytes, std::memory_order_release);
}

std::span<const std::byte> ByteRingBuffer::readableSpan() const
{
    return {m_memory + m_tail, fillCount()};
}

void ByteRingBuffer::consume(size_t bytes)
{
    m_tail = (m_tail + bytes) % m_capacity;
    m_fill.fetch_sub(bytes, std::memory_order_release);
}

} // namespace tarrow
