/*
 * Reads an Ogg Opus file's playing time from two reads of the file. The first 64 KiB gives the
 * OpusHead pre-skip. The last 70 KiB gives the final page's granule position, which is a count of
 * 48 kHz samples.
 */
#include "pipeline/OggDuration.h"

#include <QFile>

namespace tarrow {

namespace {
// Reads `bytes` bytes starting at `at`, treating data[at] as the least significant byte, so it
// runs from the highest index down. For example, bytes 0x38 0x01 give 0x0138, which is 312.
quint64 littleEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}
} // namespace

double oggOpusDurationSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0.0;
    const QByteArray head = file.read(64 * 1024);
    const qsizetype opusHead = head.indexOf("OpusHead");
    if (opusHead < 0 || opusHead + 12 > head.size()) return 0.0;
    // The pre-skip is the two bytes at offset 10 of the OpusHead packet; the size check above
    // guarantees both are present.
    const quint64 preSkip = littleEndian(head, opusHead + 10, 2);
    // The last page starts within the final 64 KiB (a page is at most about 65 KiB).
    const qint64 tailStart = qMax<qint64>(0, file.size() - 70 * 1024);
    file.seek(tailStart);
    const QByteArray tail = file.readAll();
    const qsizetype page = tail.lastIndexOf("OggS");
    if (page < 0 || page + 14 > tail.size()) return 0.0;
    // The granule position is the eight bytes at offset 6 of the page header.
    const quint64 granule = littleEndian(tail, page + 6, 8);
    // An all-ones granule marks a page on which no packet ends. A granule no larger than the
    // pre-skip would give no playing time, so both return 0.
    if (granule == ~quint64(0) || granule <= preSkip) return 0.0;
    // For example, granule 480312 with pre-skip 312 gives 480000 / 48000, which is 10 seconds.
    return double(granule - preSkip) / 48000.0;
}

} // namespace tarrow
