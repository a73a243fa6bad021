/*
 * Wraps one libogg stream state. Packets go in through put with a caller-chosen granule position,
 * packet number and begin/end flags, and takePages appends the cut pages' header and body bytes to
 * a byte vector. A failed init leaves the object invalid, and the destructor and move assignment
 * clear the libogg state only when one is held.
 */
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarrow::internal {

// Owns one libogg stream state and collects the pages it cuts.
class OggStream
{
public:
    explicit OggStream(int serialNumber) : m_state(std::make_unique<ogg_stream_state>())
    {
        // Dropping the state on failure makes valid() false and makes the destructor skip
        // ogg_stream_clear.
        if (ogg_stream_init(m_state.get(), serialNumber) != 0) m_state.reset();
    }
    ~OggStream()
    {
        if (m_state) ogg_stream_clear(m_state.get());
    }
    OggStream(OggStream&&) noexcept = default;
    OggStream& operator=(OggStream&& other) noexcept
    {
        if (this != &other) {
            // The held stream is cleared before taking the other's; the moved-from pointer becomes
            // null, so its destructor does nothing.
            if (m_state) ogg_stream_clear(m_state.get());
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    bool valid() const { return m_state != nullptr; }

    // Returns false when libogg refuses the packet.
    bool put(const unsigned char* data, std::size_t size, std::int64_t granule, std::int64_t packetNo,
             bool bos, bool eos)
    {
        ogg_packet packet{};
        // ogg_packet's data field is non-const, hence the cast.
        packet.packet = const_cast<unsigned char*>(data);
        packet.bytes = long(size);
        packet.b_o_s = bos ? 1 : 0;
        packet.e_o_s = eos ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packetNo;
        return ogg_stream_packetin(m_state.get(), &packet) == 0;
    }

    // Appends the completed pages to out; with force, also the partial last one(s).
    void takePages(std::vector<unsigned char>& out, bool force)
    {
        ogg_page page;
        // pageout yields only pages libogg considers complete, while flush also yields the partial
        // last page, so force empties the stream.
        while ((force ? ogg_stream_flush(m_state.get(), &page) : ogg_stream_pageout(m_state.get(), &page)) !=
               0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    }

private:
    std::unique_ptr<ogg_stream_state> m_state;
};

} // namespace tarrow::internal
