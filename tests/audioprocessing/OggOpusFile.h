/*
 * Helpers that read back what the recorder writes. readOggPages walks an Ogg file page by page,
 * using each page's 27-byte header and segment table. runTool runs a command-line tool if it is
 * found on the PATH. readWav16 pulls 16-bit samples out of a WAV data chunk. All three read their
 * little-endian fields through readLE, and they report failure through an empty optional or an
 * empty vector.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarrow::test {

// The page structure of an Ogg file, read independently of libogg.
struct OggPage
{
    std::uint8_t headerType = 0; // 1 continued, 2 beginning of stream, 4 end of stream
    std::int64_t granule = 0;
    std::uint32_t serial = 0;
    std::vector<QByteArray> packets; // packets completed on this page (continuations not handled)
};

// Assembles the bytes from last to first, so p[0] becomes the lowest byte. For example, the bytes
// 0x38 0x01 give 0x0138 = 312.
inline std::uint64_t readLE(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

inline std::optional<std::vector<OggPage>> readOggPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    std::vector<OggPage> pages;
    qsizetype at = 0;
    while (at < data.size()) {
        // The fixed header is 27 bytes, with "OggS" at 0–3, the type at 5, the granule at 6–13,
        // the serial at 14–17 and the segment count at 26. A short tail or a missing "OggS" makes
        // the whole file unreadable.
        if (data.size() - at < 27 || data.mid(at, 4) != "OggS") return std::nullopt;
        const char* h = data.constData() + at;
        OggPage page;
        page.headerType = std::uint8_t(h[5]);
        page.granule = std::int64_t(readLE(h + 6, 8));
        page.serial = std::uint32_t(readLE(h + 14, 4));
        const int segments = std::uint8_t(h[26]);
        // The body starts after the header and one lacing byte per segment.
        qsizetype body = at + 27 + segments;
        QByteArray packet;
        for (int i = 0; i < segments; ++i) {
            const int lace = std::uint8_t(h[27 + i]);
            packet += data.mid(body, lace);
            body += lace;
            // A lacing value below 255 closes a packet. For example, lacing values of 255 then 45
            // form a single 300-byte packet.
            if (lace < 255) {
                page.packets.push_back(packet);
                packet.clear();
            }
        }
        pages.push_back(page);
        // The next page begins right after this page's body.
        at = body;
    }
    return pages;
}

struct ToolRun
{
    // Stays -1 when the tool did not exit normally.
    int exitCode = -1;
    QString output;
};

inline std::optional<ToolRun> runTool(const QString& program, const QStringList& arguments)
{
    // A tool that is not on the PATH gives nullopt, so callers can skip the test instead of
    // failing it.
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess process;
    // Merges stderr into stdout, so output holds everything the tool printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return ToolRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAll())};
}

// 16-bit mono samples of a canonical WAV file as opusdec writes it.
inline std::vector<int16_t> readWav16(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    // Takes the first "data" bytes as the chunk id. The four bytes after it are the length, and
    // the samples start 8 bytes past the id. The loop stops at the declared length or at the end
    // of the file, whichever comes first.
    const qsizetype dataChunk = data.indexOf("data");
    if (dataChunk < 0) return {};
    const auto bytes = qsizetype(readLE(data.constData() + dataChunk + 4, 4));
    std::vector<int16_t> samples;
    for (qsizetype i = dataChunk + 8; i + 1 < data.size() && i < dataChunk + 8 + bytes; i += 2)
        samples.push_back(std::int16_t(readLE(data.constData() + i, 2)));
    return samples;
}

} // namespace tarrow::test
