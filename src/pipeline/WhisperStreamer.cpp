/*
 * Streams 16-bit PCM audio over a WebSocket to a speech service and collects the service's final
 * transcripts. startStreaming opens the socket and queues the JSON metadata. Until the socket
 * connects, metadata, audio chunks and a flush request wait in m_pending and go out in order from
 * sendQueued. Incoming messages count only once the metadata is sent. stopStreamingWithFlush sends
 * a flush and waits for an answer marked post_flush, or for the timeout, while
 * stopStreamingNoFlush ends at once. Both end in stopCompleted, which closes the socket and passes
 * the joined text to the completion, or nothing if any error was marked.
 */
#include "pipeline/WhisperStreamer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QWebSocket>
#include <algorithm>

namespace tarrow {

namespace {
void wlog(const QString& line)
{
    tlog(QStringLiteral("[whisper] ") + line);
}

// Gives a state's name for log lines only.
QString describe(WhisperStreamer::State s)
{
    switch (s) {
    case WhisperStreamer::State::waitingForFlushedTranscript:
        return QStringLiteral("waitingForFlushedTranscript");
    case WhisperStreamer::State::streaming:
        return QStringLiteral("streaming");
    case WhisperStreamer::State::finished:
        return QStringLiteral("finished");
    }
    return {};
}

// sendQueued tells the flush apart from the metadata by comparing these bytes.
const QByteArray kFlushMessage = QByteArrayLiteral("{\"flush\": true}");
} // namespace

WhisperStreamer::WhisperStreamer(QUrl url, QString apiKey, std::function<Json()> languageParameters,
                                 Clock& clock, BackendKind backend, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_apiKey(std::move(apiKey)),
      m_languageParameters(std::move(languageParameters)), m_clock(clock), m_backend(backend)
{
}

WhisperStreamer::~WhisperStreamer()
{
    // Disconnecting first keeps the close caused by abort from reaching onSocketGone while the
    // object is being destroyed.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void WhisperStreamer::markFailed()
{
    // Any marked error makes stopCompleted report no transcript instead of the joined text.
    m_encounteredErrors = true;
    wlog(QStringLiteral("error encountered"));
}

Json WhisperStreamer::makeMetadata() const
{
    Json vad = Json::object();
    vad["threshold"] = 0.5;
    vad["min_silence_duration_ms"] = 4000.0;
    vad["speech_pad_ms"] = 60.0;
    Json params = Json::object();
    params["encoding"] = "pcm_s16le";
    params["sample_rate"] = kSampleRate;
    params["enable_partial_transcripts"] = true;
    Json metadata = Json::object();
    metadata["streaming_vad_config"] = std::move(vad);
    metadata["streaming_params"] = std::move(params);
    // Language settings are merged only when the callback returns a JSON object; otherwise
    // whisper_params is left out.
    if (m_languageParameters) {
        Json language = m_languageParameters();
        if (language.is_object()) metadata["whisper_params"] = std::move(language);
    }
    tlog(QStringLiteral("WhisperStreamer metadata: ") + QString::fromUtf8(json::encode(metadata)));
    return metadata;
}

void WhisperStreamer::prepare()
{
    // Warm-up: TLS support is loaded on a pool thread, then one throwaway QWebSocket is built and
    // destroyed on the main thread.
    QThreadPool::globalInstance()->start([] {
        QSslSocket::supportsSsl();
        // The rest of a first socket's making (a few milliseconds) is paid on the UI thread now,
        // while nobody presses.
        runOnMain([] { QWebSocket first; });
    });
}

void WhisperStreamer::startStreaming()
{
    Q_ASSERT(thread() == QThread::currentThread());
    // A restart drops the previous socket. Disconnecting it first keeps its close from marking the
    // new stream as failed.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_socket = std::make_unique<QWebSocket>();
    // A transcript message is small; anything huge ends the stream (and so its transcript).
    m_socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    m_connected = m_receiving = m_socketGone = m_metadataSent = m_flushAnswered = false;
    m_pending.clear();
    QWebSocket* socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, &WhisperStreamer::onConnected);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        onSocketGone(socket->closeReason().isEmpty() ? socket->errorString() : socket->closeReason());
    });
    // Messages that arrive before the metadata went out are ignored.
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        if (m_receiving) handleMessage(text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
        if (!m_receiving) return;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(data);
        if (!decoder.hasError()) handleMessage(text); // anything else is dropped silently
    });

    QNetworkRequest request(m_url);
    // The key travels in the Authorization header; opening the connection may take up to 60 s.
    request.setRawHeader("Authorization", "Api-Key " + m_apiKey.toUtf8());
    request.setTransferTimeout(60000);
    const QByteArray metadata = json::encode(makeMetadata());
    // The metadata is the first queued message, so it always precedes audio and flush once the
    // socket connects.
    m_pending.push_back({metadata, true});
    socket->open(request);
}

void WhisperStreamer::onConnected()
{
    m_connected = true;
    sendQueued();
}

void WhisperStreamer::sendQueued()
{
    // Moves the queue out and sends it in order. The first text message that is not the flush is
    // the metadata; sending it switches receiving on. A failed metadata send marks the error, but
    // the audio behind it is still sent.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (const Pending& p : pending) {
        if (!m_socket) return;
        if (p.isText) {
            const bool isMetadata = !m_metadataSent && p.data != kFlushMessage;
            const qint64 sent = m_socket->sendTextMessage(QString::fromUtf8(p.data));
            if (isMetadata) {
                if (sent <= 0) {
                    wlog(QStringLiteral("Failed to send metadata: %1").arg(m_socket->errorString()));
                    markFailed();
                    continue;
                }
                wlog(QStringLiteral("Sent metadata to server"));
                m_metadataSent = true;
                m_receiving = true;
            } else if (sent <= 0) {
                wlog(QStringLiteral("Failed to send flush: %1").arg(m_socket->errorString()));
                markFailed();
                // A flush that cannot be sent while its answer is awaited ends the stream at once
                // instead of at the timeout.
                if (m_state == State::waitingForFlushedTranscript) stopCompleted();
            } else {
                wlog(QStringLiteral("Sent flush to server"));
            }
        } else if (m_socket->sendBinaryMessage(p.data) <= 0) {
            wlog(QStringLiteral("Failed to send audio data: %1").arg(m_socket->errorString()));
            markFailed();
        } else {
            // Counts two bytes per sample: a 3200-byte chunk adds 1600.
            m_samplesSent += p.data.size() / qsizetype(sizeof(int16_t));
        }
    }
}

void WhisperStreamer::onSocketGone(const QString& reason)
{
    // Runs at most once per socket, because startStreaming resets m_socketGone.
    if (m_socketGone) return;
    m_socketGone = true;
    if (m_state == State::finished) {
        // Our own close at the end of the stream: the normal path, no error.
        wlog(QStringLiteral("WebSocket closed after the stream finished"));
        m_receiving = false;
        return;
    }
    if (!m_metadataSent) {
        // The connection never carried the metadata.
        wlog(QStringLiteral("Failed to send metadata: %1").arg(reason));
        markFailed();
        // Messages still waiting cannot go any more.
        for (const Pending& p : m_pending)
            if (p.isText && p.data == kFlushMessage && m_state == State::waitingForFlushedTranscript) {
                wlog(QStringLiteral("Failed to send flush: %1").arg(reason));
                m_pending.clear();
                stopCompleted();
                return;
            }
        m_pending.clear();
        return;
    }
    // After the metadata went out, losing the socket marks the stream failed; an awaited flush
    // then ends only at its timeout.
    wlog(QStringLiteral("WebSocket receive error: %1").arg(reason));
    markFailed();
    m_receiving = false;
}

void WhisperStreamer::sendAudio(const AudioBuffer& buffer)
{
    // A conversion failure marks the stream failed and drops this buffer.
    auto converted = m_audioConverter.convert(buffer);
    if (!converted) {
        markFailed();
        return;
    }
    m_sampleBuffer.insert(m_sampleBuffer.end(), converted->samples.begin(), converted->samples.end());
    std::size_t offset = 0;
    // Cuts full chunks of kSamplesPerChunk samples and keeps the rest for the next call: with two
    // and a half chunks' worth buffered, two are sent and half a chunk stays.
    while (m_sampleBuffer.size() - offset >= std::size_t(kSamplesPerChunk)) {
        // The QByteArray copies the samples, so the erase below does not affect chunks waiting in
        // the queue.
        QByteArray chunk(reinterpret_cast<const char*>(m_sampleBuffer.data() + offset),
                         kSamplesPerChunk * qsizetype(sizeof(int16_t)));
        offset += kSamplesPerChunk;
        // The send runs later on the object's thread, in the order the chunks were cut.
        QMetaObject::invokeMethod(
            this, [this, chunk] { sendChunk(chunk); }, Qt::QueuedConnection);
    }
    m_sampleBuffer.erase(m_sampleBuffer.begin(), m_sampleBuffer.begin() + qsizetype(offset));
}

void WhisperStreamer::sendChunk(const QByteArray& chunk)
{
    if (!m_socket) return; // no connection: the chunk is dropped
    // Before the connection opens, chunks wait behind the metadata.
    if (!m_connected) {
        m_pending.push_back({chunk, false});
        return;
    }
    if (m_socket->sendBinaryMessage(chunk) <= 0) {
        wlog(QStringLiteral("Failed to send audio data: %1").arg(m_socket->errorString()));
        markFailed();
        return;
    }
    m_samplesSent += chunk.size() / qsizetype(sizeof(int16_t));
}

void WhisperStreamer::handleMessage(const QString& text)
{
    // Every message, valid or not, refreshes m_lastHeardMs, which onTimeout uses to keep waiting
    // while the service is still answering.
    m_lastHeardMs = m_clock.elapsedMs();
    const auto parsed = json::tryDecode(text.toUtf8());
    const Json* segments = nullptr;
    // A valid message is an object with a boolean is_final and a non-empty array of objects whose
    // first entry has a string text; anything else marks the stream failed. Only the first
    // segment's text is used.
    bool ok = parsed && parsed->is_object() && !parsed->empty();
    if (ok) {
        auto isFinal = parsed->find("is_final");
        auto segs = parsed->find("segments");
        ok = isFinal != parsed->end() && isFinal->is_boolean() && segs != parsed->end() && segs->is_array() &&
             !segs->empty();
        if (ok)
            for (const auto& s : *segs)
                ok = ok && s.is_object();
        if (ok) {
            auto t = segs->front().find("text");
            ok = t != segs->front().end() && t->is_string();
            segments = &*segs;
        }
    }
    if (!ok) {
        wlog(QStringLiteral("Failed to parse message: %1").arg(Logger::redacted(text)));
        markFailed();
        return;
    }
    const QString messageText = QString::fromStdString(segments->front()["text"].get<std::string>());
    const bool isFinal = (*parsed)["is_final"].get<bool>();
    const auto pf = parsed->find("post_flush");
    const bool postFlush = pf != parsed->end() && pf->is_boolean() && pf->get<bool>();

    bool completesFlush = false;
    switch (m_state) {
    case State::waitingForFlushedTranscript:
        // Only while a flush is awaited can a post_flush message complete it.
        completesFlush = postFlush;
        // An empty partial only says the service is still at work.
        if (!isFinal && messageText.isEmpty()) break;
        wlog(QStringLiteral("%1 transcript arrived in %2s, postFlush: %3: %4")
                 .arg(isFinal ? QStringLiteral("final") : QStringLiteral("partial"))
                 .arg(double(m_clock.elapsedMs() - m_flushAskedAtMs) / 1000.0)
                 .arg(postFlush ? 1 : 0)
                 .arg(Logger::redacted(messageText)));
        break;
    case State::streaming:
        break;
    case State::finished:
        wlog(QStringLiteral("weird, receiving transcription after finish"));
        break;
    }
    // Partial transcripts are never stored; only final ones are joined into the result.
    if (!isFinal) return;
    m_finalTranscripts.append(messageText);
    wlog(QStringLiteral("whisper: %1").arg(Logger::redacted(messageText)));
    if (completesFlush) {
        m_flushAnswered = true;
        // Queued, so the stream ends after this message handler has returned.
        QMetaObject::invokeMethod(
            this, [this] { stopCompleted(); }, Qt::QueuedConnection);
    }
}

void WhisperStreamer::stopStreamingWithFlush(Completion completion)
{
    Q_ASSERT(thread() == QThread::currentThread());
    // Ignored unless the stream is streaming, so a second stop keeps the first completion.
    if (m_state != State::streaming) return;
    m_state = State::waitingForFlushedTranscript;
    m_completion = std::move(completion);
    m_flushAskedAtMs = m_clock.elapsedMs();
    if (m_socket) {
        // Before the connection opens, the flush waits behind the metadata and audio. If the
        // socket is gone or the send fails, the stream ends now. With no socket at all, only the
        // timer ends it.
        if (!m_connected && !m_socketGone) {
            m_pending.push_back({kFlushMessage, true});
        } else if (m_socketGone || m_socket->sendTextMessage(QString::fromUtf8(kFlushMessage)) <= 0) {
            wlog(QStringLiteral("Failed to send flush: %1").arg(m_socket->errorString()));
            markFailed();
            stopCompleted();
        } else {
            wlog(QStringLiteral("Sent flush to server"));
        }
    }
    // Never cancelled: once the stream has finished it only logs.
    m_clock.singleShot(kFlushTimeoutMs, this, [this] { onTimeout(); });
}

void WhisperStreamer::onTimeout()
{
    wlog(QStringLiteral("Timeout timer fired, self: WhisperStreamer"));
    switch (m_state) {
    case State::waitingForFlushedTranscript: {
        const qint64 now = m_clock.elapsedMs();
        // A message that came q ms after the flush, with L ms left of the overall limit, schedules
        // the next check in min(kFlushTimeoutMs − q, L) ms: the moment the service will have been
        // quiet for a full kFlushTimeoutMs.
        const qint64 quietMs = now - m_lastHeardMs;
        const qint64 leftMs = m_flushAskedAtMs + flushLimitMs() - now;
        // Only the embedded backend is waited for past the first bound (flushLimitMs).
        if (m_lastHeardMs >= m_flushAskedAtMs && quietMs < kFlushTimeoutMs && leftMs > 0) {
            wlog(QStringLiteral("the flush's answer is still coming, waiting on"));
            m_clock.singleShot(std::min(kFlushTimeoutMs - quietMs, leftMs), this, [this] { onTimeout(); });
            break;
        }
        wlog(QStringLiteral("WhisperStream flush timed out"));
        stopCompleted();
        break;
    }
    case State::streaming:
        wlog(QStringLiteral("unexpected stop state: ") + describe(m_state));
        break;
    case State::finished:
        wlog(QStringLiteral("timeout unused, flush worked"));
        break;
    }
}

void WhisperStreamer::stopStreamingNoFlush()
{
    wlog(QStringLiteral("stopStreamingNoFlush"));
    Q_ASSERT(thread() == QThread::currentThread());
    // Ends at once without waiting for the service; no completion is stored on this path, so none
    // is called.
    if (m_state == State::streaming)
        stopCompleted();
    else
        wlog(QStringLiteral("inappropriate streaming stop without flush"));
}

void WhisperStreamer::stopCompleted()
{
    wlog(QStringLiteral("stop completed, cancelling ws"));
    Completion completion;
    // Only a completion stored by stopStreamingWithFlush is taken, and std::exchange clears it so
    // it can run only once.
    if (m_state == State::waitingForFlushedTranscript)
        completion = std::exchange(m_completion, {});
    else if (m_state == State::finished)
        wlog(QStringLiteral("Warning: unexpected state in WhisperStreamer stopCompleted"));
    m_state = State::finished;
    std::optional<QString> result;
    // Finals are joined with spaces: "hello" and "world" give "hello world". Any marked error
    // gives no text at all.
    if (!m_encounteredErrors) result = m_finalTranscripts.join(QLatin1Char(' '));
    // The socket is closed only while it is still up; its later disconnected signal arrives in
    // finished state and is logged as normal.
    if (m_socket && !m_socketGone) {
        // The close ends the receive side too; that no longer changes the outcome.
        m_receiving = false;
        m_socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
    // Called last, after the state is finished, so a completion that calls back into the streamer
    // sees the stream as ended.
    if (completion) completion(result);
}

} // namespace tarrow
