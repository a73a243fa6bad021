#include "audio/processing/OGGStreamWriter.h"

#include "platform/foundation/Errors.h"
#include "platform/foundation/FileIO.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace tarrow {

namespace {
void putLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putText(std::vector<unsigned char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The whole file under a temporary name, then renamed into place, so its name never shows half a
// file. The flush to disk runs on a pool thread afterwards: waiting for it here held the key
// release's upload for 4-35 ms on a busy disk, and a recording is uploaded from the page cache.
QString writeThenFlushLater(const QString& path, const QByteArray& bytes)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(part);
        return error;
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return QStringLiteral("Could not move the recording into place");
    }
    QThreadPool::globalInstance()->start([name = QFile::encodeName(path)] {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::fdatasync(fd);
        ::close(fd);
    });
    return {};
}

std::uint32_t randomSerial()
{
    std::random_device device;
    return (std::uint32_t(device()) << 16) ^ std::uint32_t(device());
}
} // namespace

OGGStreamWriter::OGGStreamWriter(QString destination, int sampleRate)
    : m_destination(std::move(destination)), m_sampleRate(sampleRate),
      m_frameSize(960 / (48000 / sampleRate)), m_serial(randomSerial()),
      m_encoder(sampleRate, 1, OPUS_APPLICATION_VOIP), m_stream(int(m_serial))
{
    if (!m_encoder.valid())
        throw RuntimeError(QStringLiteral("Opus encoder error %1").arg(m_encoder.error()));
    if (!m_stream.valid()) throw RuntimeError(QStringLiteral("Ogg stream could not be initialised"));
    const int lookahead = m_encoder.lookahead();
    if (lookahead < 0) throw RuntimeError(QStringLiteral("Opus encoder look-ahead unavailable"));
    m_preSkip = lookahead * (48000 / sampleRate);
    putHeaders();
}

void OGGStreamWriter::putHeaders()
{
    std::vector<unsigned char> head;
    putText(head, "OpusHead");
    head.push_back(1); // version
    head.push_back(1); // channels
    putLE(head, std::uint32_t(m_preSkip), 2);
    putLE(head, std::uint32_t(m_sampleRate), 4);
    putLE(head, 0, 2); // output gain
    head.push_back(0); // mapping family
    if (!m_stream.put(head.data(), head.size(), 0, 0, true, false))
        throw RuntimeError(QStringLiteral("Ogg stream refused the identification header"));
    m_stream.takePages(m_data, true);

    std::vector<unsigned char> tags;
    putText(tags, "OpusTags");
    const std::string vendor = opus_get_version_string();
    putLE(tags, std::uint32_t(vendor.size()), 4);
    putText(tags, vendor);
    putLE(tags, 1, 4);
    const std::string comment = "ENCODER=TarrowMac " TARROW_APP_VERSION;
    putLE(tags, std::uint32_t(comment.size()), 4);
    putText(tags, comment);
    if (!m_stream.put(tags.data(), tags.size(), 0, 1, false, false))
        throw RuntimeError(QStringLiteral("Ogg stream refused the comment header"));
    m_stream.takePages(m_data, true);
}

void OGGStreamWriter::write(std::span<const int16_t> samples)
{
    if (m_finished) throw RuntimeError(QStringLiteral("Stream already finished"));
    m_inputSamples += std::int64_t(samples.size());
    const auto frame = std::size_t(m_frameSize);
    if (!m_pcmCache.empty() && m_pcmCache.size() + samples.size() >= frame) {
        const std::size_t topUp = frame - m_pcmCache.size();
        m_pcmCache.insert(m_pcmCache.end(), samples.begin(), samples.begin() + std::ptrdiff_t(topUp));
        samples = samples.subspan(topUp);
        encodeFrame(m_pcmCache.data());
        m_pcmCache.clear();
    }
    while (samples.size() >= frame) {
        encodeFrame(samples.data());
        samples = samples.subspan(frame);
    }
    m_pcmCache.insert(m_pcmCache.end(), samples.begin(), samples.end());
    m_stream.takePages(m_data, false);
}

void OGGStreamWriter::encodeFrame(const int16_t* frame)
{
    const int status = m_encoder.encode(frame, m_frameSize, m_scratch, kMaxPacketBytes);
    if (status < 0) throw RuntimeError(QStringLiteral("Opus encoding error %1").arg(status));
    submitHeld(false);
    m_held.swap(m_scratch);
    m_hasHeld = true;
    m_granule += 960;
    m_encodedSamples += m_frameSize;
}

void OGGStreamWriter::submitHeld(bool endOfStream)
{
    if (!m_hasHeld) return;
    if (!m_stream.put(m_held.data(), m_held.size(), m_granule, m_packetNo, false, endOfStream))
        throw RuntimeError(QStringLiteral("Ogg stream refused an audio packet"));
    ++m_packetNo;
    m_hasHeld = false;
}

void OGGStreamWriter::finish()
{
    if (m_finished) throw RuntimeError(QStringLiteral("Stream already finished"));
    m_finished = true;
    // The encoder's output lags its input by the look-ahead: feed silence until the last real sample
    // (and the partial frame still cached) has come out, then let the end granule cut the padding
    // (RFC 7845: the last page's granule is pre-skip plus the samples of the stream). A stream
    // without audio still gets one frame to carry the end-of-stream flag.
    const std::int64_t factor = 48000 / m_sampleRate;
    const std::int64_t lookahead = m_preSkip / factor;
    while (m_encodedSamples < m_inputSamples + lookahead || !m_hasHeld) {
        m_pcmCache.resize(std::size_t(m_frameSize), 0);
        encodeFrame(m_pcmCache.data());
        m_pcmCache.clear();
    }
    m_granule = m_preSkip + m_inputSamples * factor;
    submitHeld(true);
    m_stream.takePages(m_data, true);

    const QString folder = QFileInfo(m_destination).absolutePath();
    if (!QFileInfo::exists(folder) && !fileio::makePrivateDirectory(folder))
        throw RuntimeError(QStringLiteral("Could not create folder ") + folder);
    const QString error = writeThenFlushLater(
        m_destination, QByteArray(reinterpret_cast<const char*>(m_data.data()), qsizetype(m_data.size())));
    if (!error.isEmpty()) throw RuntimeError(error);
    m_data.clear();
}

} // namespace tarrow
