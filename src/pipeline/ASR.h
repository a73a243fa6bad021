#pragma once

#include "account/Cancellation.h"
#include "pipeline/BackendKind.h"
#include "platform/foundation/Json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tarrow {

class UploadClient;

// The upload path of speech recognition: the whole recording goes to the model's predict call as a
// MessagePack body, and the reply's segment texts come back joined. One instance per process; its
// upload client is made by the first upload and reused so its connection stays open.
class ASR
{
public:
    // Replies larger than this are refused as unreadable instead of being buffered.
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;
    // No progress for this long ends an upload; on the embedded backend, twice the recording's
    // length more.
    static constexpr int kTransferTimeoutMs = 60000;

    // endpoint: the full predict URL; apiKey: sent as "Api-Key <key>"; languageParameters: the
    // "whisper_params" map, read at each upload.
    ASR(QUrl endpoint, QString apiKey, std::function<Json()> languageParameters, BackendKind backend);
    ~ASR();

    // Throws PipelineError for the known failures, the transport's error as it is, and a decoding
    // error for a reply that is not MessagePack. A cancelled token aborts the request
    // (CancellationError). The recording file is only ever read.
    QCoro::Task<QString> transcribe(std::optional<QString> filePath, std::optional<QByteArray> rawBytes,
                                    CancelToken cancel = {});

    // The request body for the given audio (also what the stand-in checks).
    Json makeBody(const QByteArray& audio) const;
    // Its MessagePack bytes, as they are sent.
    QByteArray packBody(const QByteArray& audio) const;
    // The joined, trimmed segment texts; throws the parse PipelineError for the wrong shape.
    static QString joinSegments(const Json& reply);

private:
    UploadClient& client();
    Json languageParameters() const;
    static QByteArray pack(const QByteArray& audio, const Json& params);

    QUrl m_endpoint;
    QString m_apiKey;
    std::function<Json()> m_languageParameters;
    BackendKind m_backend;
    std::unique_ptr<UploadClient> m_client;
};

} // namespace tarrow
