#include "pipeline/ASR.h"

#include "pipeline/PipelineError.h"
#include "pipeline/UploadClient.h"
#include "platform/foundation/Logger.h"

#include <QElapsedTimer>
#include <QFile>

namespace tarrow {

namespace {
PipelineError parseFailure()
{
    return PipelineError(QStringLiteral("Transcription Error"),
                         QStringLiteral("Failed to parse response. Are you rapidly tapping the hotkey?"));
}

// The body as a log line: its structure and the audio's size, never the audio itself.
QString describeBody(const Json& body)
{
    Json shown = body;
    auto& audio = shown["whisper_input"]["audio"]["audio_bytes"];
    audio = std::to_string(audio.get_binary().size()) + " bytes";
    return QString::fromUtf8(json::encode(shown));
}
} // namespace

ASR::ASR(QUrl endpoint, QString apiKey, std::function<Json()> languageParameters)
    : m_endpoint(std::move(endpoint)), m_apiKey(std::move(apiKey)),
      m_languageParameters(std::move(languageParameters))
{
}

ASR::~ASR() = default;

UploadClient& ASR::client()
{
    if (!m_client) {
        m_client = std::make_unique<UploadClient>();
        m_client->setTransferTimeout(60000);
        m_client->setMaxReplyBytes(kMaxReplyBytes);
    }
    return *m_client;
}

Json ASR::makeBody(const QByteArray& audio) const
{
    Json params = m_languageParameters ? m_languageParameters() : Json{{"audio_language", "auto"}};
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
        if (file.error() != QFileDevice::NoError)
            throw PipelineError(QStringLiteral("Audio File Error"),
                                QStringLiteral("Failed to read audio file."));
    }

    const Json body = makeBody(audio);
    tlog(QStringLiteral("ASR BODY IS: ") + describeBody(body));
    std::vector<std::uint8_t> packed;
    try {
        packed = Json::to_msgpack(body);
    } catch (const std::exception& e) {
        throw PipelineError(
            QStringLiteral("Transcription Error"),
            QStringLiteral("Failed to pack request data (%1)").arg(QString::fromUtf8(e.what())));
    }
    if (cancel.isCancelled()) throw CancellationError();

    // Not through QNetworkAccessManager: it sends the headers and the body in pieces with Nagle's
    // algorithm on, and each piece can wait for the service's delayed acknowledgement.
    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Authorization", "Api-Key " + m_apiKey.toUtf8()},
        {"Content-Type", "application/octet-stream"},
    };
    QElapsedTimer started;
    started.start();
    auto posting = client().post(
        m_endpoint, std::move(headers),
        QByteArray(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size())), cancel);
    packed = {};
    const UploadClient::Reply reply = co_await std::move(posting);

    if (cancel.isCancelled()) throw CancellationError();
    if (reply.tooLarge) throw parseFailure();
    const int status = reply.status;
    // Which request failed and why; host and path only (the key travels in a header, the audio in
    // the body, neither is logged).
    const QString where = QStringLiteral("host \"%1\" path \"%2\"").arg(m_endpoint.host(), m_endpoint.path());
    if (status == 0) {
        tlog(QStringLiteral("❌ Speech request to %1 failed before any reply: %2").arg(where, reply.error));
        throw Error(reply.error);
    }
    if (status >= 400) tlog(QStringLiteral("❌ Speech request to %1 answered HTTP %2").arg(where).arg(status));
    if (status == 401 || status == 403)
        throw PipelineError(QStringLiteral("Transcription Error"),
                            QStringLiteral("Invalid API key or unauthorized access."));
    if (status >= 400)
        throw PipelineError(QStringLiteral("Transcription Error (Your Recording is Saved)"),
                            QStringLiteral("Try again or switch microphone inputs if possible."));

    const QByteArray& replyBytes = reply.body;
    Json decoded;
    try {
        decoded = Json::from_msgpack(replyBytes.begin(), replyBytes.end());
    } catch (const std::exception&) {
        throw Error(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
    }
    QString text = joinSegments(decoded);
    tlog(QStringLiteral("Time took: %1").arg(double(started.nsecsElapsed()) / 1e9));
    co_return text;
}

} // namespace tarrow
