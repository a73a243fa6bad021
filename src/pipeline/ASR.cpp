/*
 * Turns one recording into text through the predict endpoint. transcribe reads the audio from raw
 * bytes or the file and packs it with the language parameters into a hand-written MessagePack
 * body. It posts the body through a lazily made UploadClient with a per-request timeout, maps the
 * HTTP status to errors, and decodes the MessagePack reply, whose segment texts joinSegments trims
 * and joins. makeBody builds the same body as JSON, and packBody returns the bytes pack writes.
 */
#include "pipeline/ASR.h"

#include "pipeline/OggDuration.h"
#include "pipeline/PipelineError.h"
#include "pipeline/UploadClient.h"
#include "platform/foundation/Logger.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <string_view>

namespace tarrow {

namespace {
PipelineError parseFailure()
{
    return PipelineError(QStringLiteral("Transcription Error"),
                         QStringLiteral("Failed to parse response. Are you rapidly tapping the hotkey?"));
}

// The body as a log line: its structure and the audio's size, never the audio itself.
QString describeBody(const Json& params, qsizetype audioBytes)
{
    Json shown = Json::object();
    shown["whisper_input"]["audio"]["audio_bytes"] = std::to_string(audioBytes) + " bytes";
    shown["whisper_input"]["whisper_params"] = params;
    return QString::fromUtf8(json::encode(shown));
}

void appendKey(QByteArray& out, std::string_view key)
{
    // 0xa0 ORed with the length is a MessagePack fixstr header, so "audio_bytes" (11 bytes) gets
    // 0xab.
    out.append(char(0xa0 | key.size())); // fixstr: every key here is shorter than 32 bytes
    out.append(key.data(), qsizetype(key.size()));
}

void appendBig(QByteArray& out, quint64 value, int bytes)
{
    // Writes the low `bytes` bytes of value, most significant first: 300 in 2 bytes gives 0x01
    // 0x2c.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}
} // namespace

ASR::ASR(QUrl endpoint, QString apiKey, std::function<Json()> languageParameters, BackendKind backend)
    : m_endpoint(std::move(endpoint)), m_apiKey(std::move(apiKey)),
      m_languageParameters(std::move(languageParameters)), m_backend(backend)
{
}

ASR::~ASR() = default;

UploadClient& ASR::client()
{
    if (!m_client) {
        m_client = std::make_unique<UploadClient>();
        // The reply cap is set once here, so every post through this client carries it.
        m_client->setMaxReplyBytes(kMaxReplyBytes);
    }
    return *m_client;
}

Json ASR::languageParameters() const
{
    // With no function given, the language is detected ("auto").
    return m_languageParameters ? m_languageParameters() : Json{{"audio_language", "auto"}};
}

QByteArray ASR::packBody(const QByteArray& audio) const
{
    return pack(audio, languageParameters());
}

// The MessagePack of makeBody(audio), written straight into one buffer: the audio is copied once
// instead of through a JSON binary value, the packer's vector and a byte array.
QByteArray ASR::pack(const QByteArray& audio, const Json& params)
{
    const std::vector<std::uint8_t> packedParams = Json::to_msgpack(params);
    QByteArray out;
    // The fixed markers and keys come to 55 bytes, so 64 spare bytes let the buffer be filled
    // without growing.
    out.reserve(audio.size() + qsizetype(packedParams.size()) + 64);
    // MessagePack maps: a one-entry map for whisper_input, a two-entry map for audio and
    // whisper_params, and a one-entry map holding audio_bytes.
    out.append(char(0x81));
    appendKey(out, "whisper_input");
    out.append(char(0x82));
    appendKey(out, "audio");
    out.append(char(0x81));
    appendKey(out, "audio_bytes");
    const auto size = quint64(audio.size());
    // Uses the smallest bin header that fits: up to 255 bytes is bin 8, up to 65535 is bin 16,
    // larger is bin 32. A 300-byte recording gets 0xc5 0x01 0x2c.
    if (size <= 0xff) {
        out.append(char(0xc4));
        appendBig(out, size, 1);
    } else if (size <= 0xffff) {
        out.append(char(0xc5));
        appendBig(out, size, 2);
    } else {
        out.append(char(0xc6));
        appendBig(out, size, 4);
    }
    out.append(audio);
    appendKey(out, "whisper_params");
    // The already-packed params map becomes the value of whisper_params as it stands.
    out.append(reinterpret_cast<const char*>(packedParams.data()), qsizetype(packedParams.size()));
    return out;
}

Json ASR::makeBody(const QByteArray& audio) const
{
    Json params = languageParameters();
    // Copies the audio into a binary JSON value, the copy that pack avoids.
    Json bytes = Json::binary(std::vector<std::uint8_t>(audio.begin(), audio.end()));
    Json audioMap = Json::object();
    audioMap["audio_bytes"] = std::move(bytes);
    Json input = Json::object();
    input["audio"] = std::move(audioMap);
    input["whisper_params"] = std::move(params);
    Json body = Json::object();
    body["whisper_input"] = std::move(input);
    return body;
}

QString ASR::joinSegments(const Json& reply)
{
    // Every segment must be an object before any text is collected, so one bad segment fails the
    // whole reply. A segment with no string text is only skipped. Segments " Hi " and "there" give
    // "Hi there", and an empty array gives "".
    if (!reply.is_object()) throw parseFailure();
    auto it = reply.find("segments");
    if (it == reply.end() || !it->is_array()) throw parseFailure();
    for (const auto& segment : *it)
        if (!segment.is_object()) throw parseFailure();
    QStringList texts;
    for (const auto& segment : *it) {
        auto text = segment.find("text");
        if (text == segment.end() || !text->is_string()) continue;
        texts << QString::fromStdString(text->get<std::string>()).trimmed();
    }
    return texts.join(QLatin1Char(' '));
}

QCoro::Task<QString> ASR::transcribe(std::optional<QString> filePath, std::optional<QByteArray> rawBytes,
                                     CancelToken cancel)
{
    QByteArray audio;
    // Raw bytes win when both a path and bytes are given.
    if (rawBytes) {
        audio = *rawBytes;
    } else if (!filePath) {
        throw PipelineError(QStringLiteral("Audio File Error"),
                            QStringLiteral("Neither file URL nor raw data provided"));
    } else {
        QFile file(*filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw PipelineError(QStringLiteral("Audio File Error"),
                                QStringLiteral("Failed to read audio file."));
        audio = file.readAll();
        // A read error partway through is caught here, not only a failed open.
        if (file.error() != QFileDevice::NoError)
            throw PipelineError(QStringLiteral("Audio File Error"),
                                QStringLiteral("Failed to read audio file."));
    }

    // Read once, so the logged body and the sent body carry the same parameters.
    const Json params = languageParameters();
    tlog(QStringLiteral("ASR BODY IS: ") + describeBody(params, audio.size()));
    QByteArray packed;
    try {
        packed = pack(audio, params);
    } catch (const std::exception& e) {
        throw PipelineError(
            QStringLiteral("Transcription Error"),
            QStringLiteral("Failed to pack request data (%1)").arg(QString::fromUtf8(e.what())));
    }
    // Drops this copy of the audio before the upload; only the packed body holds it from here on.
    audio = QByteArray();
    // A cancel during reading or packing ends the call before any request is made.
    if (cancel.isCancelled()) throw CancellationError();

    // Not through QNetworkAccessManager: it sends the headers and the body in pieces with Nagle's
    // algorithm on, and each piece can wait for the service's delayed acknowledgement.
    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Authorization", "Api-Key " + m_apiKey.toUtf8()},
        {"Content-Type", "application/octet-stream"},
    };
    // The embedded backend says nothing while it recognises on this machine: the silence it may
    // keep grows with the audio. The bound goes with this request, not the shared client.
    int transferTimeoutMs = kTransferTimeoutMs;
    // Only for a file path: a 10-second recording on the embedded backend gets 60000 + 20000 =
    // 80000 ms. A negative duration counts as zero, and raw bytes keep the plain bound.
    if (m_backend == BackendKind::embedded && filePath)
        transferTimeoutMs += int(2000 * std::max(0.0, oggOpusDurationSeconds(*filePath)));
    QElapsedTimer started;
    started.start();
    auto posting =
        client().post(m_endpoint, std::move(headers), std::move(packed), cancel, transferTimeoutMs);
    const UploadClient::Reply reply = co_await std::move(posting);

    // Checked again after the reply, so a cancel that came while waiting wins over whatever reply
    // arrived.
    if (cancel.isCancelled()) throw CancellationError();
    if (reply.tooLarge) throw parseFailure();
    const int status = reply.status;
    // Which request failed and why; host and path only (the key travels in a header, the audio in
    // the body, neither is logged).
    const QString where = QStringLiteral("host \"%1\" path \"%2\"").arg(m_endpoint.host(), m_endpoint.path());
    // Status 0 means no HTTP reply at all, and the transport's description is thrown as a plain
    // Error.
    if (status == 0) {
        tlog(QStringLiteral("❌ Speech request to %1 failed before any reply: %2 (%3)")
                 .arg(where, reply.description, reply.error));
        throw Error(reply.description);
    }
    if (status >= 400) tlog(QStringLiteral("❌ Speech request to %1 answered HTTP %2").arg(where).arg(status));
    // Statuses below 400 go on to decoding; only 401 and 403 get the key message.
    if (status == 401 || status == 403)
        throw PipelineError(QStringLiteral("Transcription Error"),
                            QStringLiteral("Invalid API key or unauthorized access."));
    if (status >= 400)
        throw PipelineError(QStringLiteral("Transcription Error (Your Recording is Saved)"),
                            QStringLiteral("Try again or switch microphone inputs if possible."));

    const QByteArray& replyBytes = reply.body;
    Json decoded;
    try {
        // Any decoding failure becomes the same generic format error, whatever the library
        // reported.
        decoded = Json::from_msgpack(replyBytes.begin(), replyBytes.end());
    } catch (const std::exception&) {
        throw Error(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    }
    QString text = joinSegments(decoded);
    // Times only the post and the decoding, not the file read or the packing.
    tlog(QStringLiteral("Time took: %1").arg(double(started.nsecsElapsed()) / 1e9));
    co_return text;
}

} // namespace tarrow
