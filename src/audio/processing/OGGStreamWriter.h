#pragma once

#include "audio/processing/internal/OggStream.h"
#include "audio/processing/internal/OpusEncoderHandle.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace tarrow {

// Encodes mono 16-bit PCM into an Ogg Opus stream (RFC 7845) held in memory, and writes the whole
// file on finish under a temporary name renamed into place (flushed to disk afterwards, off the
// caller's path). 20 ms frames, the encoder's defaults otherwise; the pre-skip is the
// encoder's look-ahead; the last page carries the end-of-stream flag and the granule position of the
// last sample written (pre-skip plus every sample), so decoders give back exactly what was written.
// Not thread-safe: one writer belongs to one serial queue.
class OGGStreamWriter
{
public:
    static constexpr int kMaxPacketBytes = 3832;

    // Throws RuntimeError when the encoder or the Ogg stream cannot be created.
    OGGStreamWriter(QString destination, int sampleRate = 24000);

    // Encodes every whole frame that the cached and new samples make. Throws RuntimeError on an
    // encoding or framing failure.
    void write(std::span<const int16_t> samples);

    // Encodes what is still cached and the encoder's look-ahead, ends the stream and writes the file. Throws
    // RuntimeError when it cannot; a writer is finished once, whatever the outcome.
    void finish();

    const QString& destination() const { return m_destination; }
    int frameSize() const { return m_frameSize; }
    int preSkip() const { return m_preSkip; }
    std::uint32_t serialNumber() const { return m_serial; }

private:
    void putHeaders();
    void encodeFrame(const int16_t* frame);
    void submitHeld(bool endOfStream);

    QString m_destination;
    int m_sampleRate;
    int m_frameSize;
    int m_preSkip = 0;
    std::uint32_t m_serial;
    internal::OpusEncoderHandle m_encoder;
    internal::OggStream m_stream;
    std::vector<unsigned char> m_data; // the file so far
    std::vector<int16_t> m_pcmCache;   // less than one frame
    std::vector<unsigned char> m_held; // newest packet, kept back so the last one can end the stream
    std::vector<unsigned char> m_scratch;
    bool m_hasHeld = false;
    bool m_finished = false;
    std::int64_t m_granule = 0;        // 48 kHz units after the held packet
    std::int64_t m_packetNo = 2;       // of the held packet
    std::int64_t m_inputSamples = 0;   // written, at the stream's rate
    std::int64_t m_encodedSamples = 0; // fed to the encoder, padding included
};

} // namespace tarrow
