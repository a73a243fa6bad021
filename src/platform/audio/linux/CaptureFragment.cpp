/*
 * Passes capture fragments to the I/O callback, turning holes into silence, and tallies frames,
 * holes and reads for the line logged when the stream ends.
 */
#include "platform/audio/linux/CaptureFragment.h"

#include <algorithm>

namespace tarrow {

bool deliverFragment(const void* data, std::size_t bytes, quint32 channels, std::span<const float> silence,
                     AudioIOProcFunction fn, void* clientData, StreamAccount& account)
{
    // Zero channels is counted as one, which keeps the divisions below from dividing by zero.
    const std::size_t frameBytes = sizeof(float) * (channels ? channels : 1);
    ++account.reads;
    if (data) {
        const AudioInputBuffer buffer{data, quint32(bytes), channels};
        fn(&buffer, 1, clientData);
        account.frames += bytes / frameBytes;
        return true;
    }
    const std::size_t piece = silence.size_bytes() - silence.size_bytes() % frameBytes;
    account.holeFrames += bytes / frameBytes;
    // With stereo, a frame is 8 bytes. A hole of 40000 bytes and 4800 floats of silence (19200
    // bytes) go out as 19200, 19200 and 1600 bytes, 5000 frames in all. If the silence is shorter
    // than one frame, nothing is sent, but holeFrames still counts the hole.
    for (std::size_t left = bytes - bytes % frameBytes; left > 0 && piece > 0;) {
        const std::size_t n = std::min(left, piece);
        const AudioInputBuffer buffer{silence.data(), quint32(n), channels};
        fn(&buffer, 1, clientData);
        left -= n;
    }
    return false;
}

QString streamEndLine(const QString& source, const StreamAccount& account, qint64 firstAudioMs,
                      qint64 owedWaitMs)
{
    QString line =
        QStringLiteral("Capture stream on %1 ended: %2 frames in %3 reads, %4 frames of holes as "
                       "silence, %5")
            .arg(source)
            .arg(account.frames)
            .arg(account.reads)
            .arg(account.holeFrames)
            .arg(firstAudioMs < 0 ? QStringLiteral("no audio at all")
                                  : QStringLiteral("first audio %1 ms after connecting").arg(firstAudioMs));
    // With the default of -1, the clause about waiting for owed audio is left out.
    if (owedWaitMs >= 0)
        line += QStringLiteral(", %1 ms waited at the stop for audio it owed").arg(owedWaitMs);
    return line;
}

} // namespace tarrow
