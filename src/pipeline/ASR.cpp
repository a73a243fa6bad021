#include "pipeline/ASR.h"

#include "pipeline/PipelineError.h"
#include "platform/foundation/Logger.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tarrow {

namespace {
struct LaterDeleter
{
    void operator()(QObject* o) const { o->deleteLater(); }
};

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

QNetworkAccessManager& ASR::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setTransferTimeout(60000);
    }
    return *m_network;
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

    QNetworkRequest request(m_endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    request.setTransferTimeout(60000);
    request.setRawHeader("Authorization", "Api-Key " + m_apiKey.toUtf8());
    request.setRawHeader("Content-Type", "application/octet-stream");

    QElapsedTimer started;
    started.start();
    // Deleted later: the coroutine may end inside the reply's own finished signal (an abort).
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(network().post(
        request, QByteArray(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()))));
    bool oversize = false;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, &oversize](qint64 received, qint64 total) {
                         if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
                             oversize = true;
                             QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
                         }
                     });
    if (cancel.state())
        QObject::connect(cancel.state(), &CancellationState::cancelled, raw, [raw] {
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    if (!raw->isFinished()) co_await qCoro(raw).waitForFinished();

    if (cancel.isCancelled()) throw CancellationError();
    if (oversize) throw parseFailure();
    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    // Which request failed and why; host and path only (the key travels in a header, the audio in
    // the body, neither is logged).
    const QString where = QStringLiteral("host \"%1\" path \"%2\"").arg(m_endpoint.host(), m_endpoint.path());
    if (status == 0) {
        tlog(QStringLiteral("❌ Speech request to %1 failed before any reply: %2").arg(where, raw->errorString()));
        throw Error(raw->errorString());
    }
    if (status >= 400) tlog(QStringLiteral("❌ Speech request to %1 answered HTTP %2").arg(where).arg(status));
    if (status == 401 || status == 403)
        throw PipelineError(QStringLiteral("Transcription Error"),
                            QStringLiteral("Invalid API key or unauthorized access."));
    if (status >= 400)
        throw PipelineError(QStringLiteral("Transcription Error (Your Recording is Saved)"),
                            QStringLiteral("Try again or switch microphone inputs if possible."));
    if (raw->error() != QNetworkReply::NoError) {
        tlog(QStringLiteral("❌ Speech request to %1 failed: %2").arg(where, raw->errorString()));
        throw Error(raw->errorString());
    }

    const QByteArray replyBytes = raw->readAll();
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
