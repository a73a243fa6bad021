#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstddef>
#include <span>

namespace tarrow {

// What one capture stream delivered, for the line logged when it ends.
struct StreamAccount
{
    quint64 frames = 0;     // of audio
    quint64 holeFrames = 0; // handed on as silence
    quint64 reads = 0;
};

// Hands one fragment read from a capture stream to the I/O callback. Audio (data set) goes as it
// is. A hole (no data, only a length) goes as silence of exactly its frames, in pieces of
// `silence` (whole frames of zeros), so what follows keeps its true time. Returns whether it was
// audio.
bool deliverFragment(const void* data, std::size_t bytes, quint32 channels, std::span<const float> silence,
                     AudioIOProcFunction fn, void* clientData, StreamAccount& account);

// The line logged when a capture stream ends.
// owedWaitMs: how long the stop waited for the audio the stream still owed (-1: it did not wait).
QString streamEndLine(const QString& source, const StreamAccount& account, qint64 firstAudioMs,
                      qint64 owedWaitMs = -1);

} // namespace tarrow
