#pragma once

#include <opus.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tarrow::internal {

// Owns one libopus encoder.
class OpusEncoderHandle
{
public:
    OpusEncoderHandle() = default;
    // Check valid() afterwards; error() holds the libopus code.
    OpusEncoderHandle(int sampleRate, int channels, int application)
    {
        m_encoder = opus_encoder_create(sampleRate, channels, application, &m_error);
        if (m_error != OPUS_OK) m_encoder = nullptr;
    }
    ~OpusEncoderHandle()
    {
        if (m_encoder) opus_encoder_destroy(m_encoder);
    }
    OpusEncoderHandle(OpusEncoderHandle&& other) noexcept
        : m_encoder(std::exchange(other.m_encoder, nullptr)), m_error(other.m_error)
    {
    }
    OpusEncoderHandle& operator=(OpusEncoderHandle&& other) noexcept
    {
        std::swap(m_encoder, other.m_encoder);
        std::swap(m_error, other.m_error);
        return *this;
    }
    OpusEncoderHandle(const OpusEncoderHandle&) = delete;
    OpusEncoderHandle& operator=(const OpusEncoderHandle&) = delete;

    bool valid() const { return m_encoder != nullptr; }
    int error() const { return m_error; }

    // Samples of look-ahead at the encoder's own rate; negative on error.
    int lookahead() const
    {
        opus_int32 samples = 0;
        return opus_encoder_ctl(m_encoder, OPUS_GET_LOOKAHEAD(&samples)) == OPUS_OK ? int(samples) : -1;
    }

    // Bits per second the encoder aims at; negative on error.
    int bitrate() const
    {
        opus_int32 bits = 0;
        return opus_encoder_ctl(m_encoder, OPUS_GET_BITRATE(&bits)) == OPUS_OK ? int(bits) : -1;
    }

    // Encodes one frame into packet (resized to the packet length); returns the libopus status.
    int encode(const int16_t* pcm, int frameSize, std::vector<unsigned char>& packet, int maxBytes)
    {
        packet.resize(std::size_t(maxBytes));
        const opus_int32 n = opus_encode(m_encoder, pcm, frameSize, packet.data(), maxBytes);
        packet.resize(n > 0 ? std::size_t(n) : 0);
        return n;
    }

private:
    OpusEncoder* m_encoder = nullptr;
    int m_error = OPUS_OK;
};

} // namespace tarrow::internal
