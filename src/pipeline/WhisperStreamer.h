#pragma once

#include "audio/processing/AudioBuffer.h"
#include "audio/processing/AudioConverter.h"
#include "pipeline/BackendKind.h"
#include "platform/foundation/Json.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tarrow {

class Clock;

// Streams one dictation's live audio to the speech service over a WebSocket and collects the final
// transcripts. The metadata goes first, then 1024-byte chunks of 16 kHz mono 16-bit audio, then, at
// the stop, the flush; the completion gets the joined finals, or none when anything went wrong on
// the stream. The flush's answer is waited for kFlushTimeoutMs. The embedded backend, which
// recognises on this machine, is waited for longer while it keeps talking (a partial at least
// every kFlushTimeoutMs says it is still at work), up to the limit a recording of this length has:
// there a slow answer is still the cheapest one. Everything but sendAudio
// runs on the main thread; sendAudio runs on the recorder's encoding queue. Log lines never carry
// the transcript, only its length.
class WhisperStreamer : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<QString>)>;
    enum class State { waitingForFlushedTranscript, streaming, finished };

    static constexpr int kSampleRate = 16000;
    static constexpr int kSamplesPerChunk = 512;
    static constexpr qint64 kFlushTimeoutMs = 5000;
    // The longest wait for a flush's answer while the embedded backend still talks: the audio sent,
    // twice, more. A hosted service gets kFlushTimeoutMs.
    qint64 flushLimitMs() const
    {
        if (m_backend == BackendKind::hosted) return kFlushTimeoutMs;
        return kFlushTimeoutMs + 2 * m_samplesSent * 1000 / kSampleRate;
    }

    // url: the streaming endpoint; apiKey: sent as "Api-Key <key>"; languageParameters: the
    // "whisper_params" map, or null to leave the key out.
    WhisperStreamer(QUrl url, QString apiKey, std::function<Json()> languageParameters, Clock& clock,
                    BackendKind backend, QObject* parent = nullptr);
    ~WhisperStreamer() override;

    void startStreaming();
    // Every first QWebSocket of a process loads Qt's TLS backend (its plugin and OpenSSL), even for
    // a plain ws:// address: tens of milliseconds on the UI thread in the middle of the first
    // dictation's start. This loads it ahead, on a pool thread; call it once after start-up.
    static void prepare();
    // Any one thread at a time: converts, and sends every full 512-sample chunk. The recorder stops
    // calling it before it drops the streamer.
    void sendAudio(const AudioBuffer& buffer);
    void stopStreamingWithFlush(Completion completion);
    void stopStreamingNoFlush();

    State state() const { return m_state; }
    QStringList finalTranscripts() const { return m_finalTranscripts; }
    bool encounteredErrors() const { return m_encounteredErrors.load(); }
    // The service answered the flush (its final marked post_flush came), rather than the wait
    // ending first.
    bool flushAnswered() const { return m_flushAnswered; }
    Json makeMetadata() const;

    // One server message (also what a UTF-8 binary message is turned into).
    void handleMessage(const QString& text);

private:
    void markFailed();
    void sendChunk(const QByteArray& chunk);
    void sendQueued();
    void onConnected();
    void onSocketGone(const QString& reason);
    void onTimeout();
    void stopCompleted();

    QUrl m_url;
    QString m_apiKey;
    std::function<Json()> m_languageParameters;
    Clock& m_clock;
    BackendKind m_backend;

    std::unique_ptr<QWebSocket> m_socket;
    bool m_connected = false;
    bool m_receiving = false;
    bool m_metadataSent = false;
    bool m_socketGone = false;
    // Messages waiting for the connection (metadata first), in order: text when isText.
    struct Pending
    {
        QByteArray data;
        bool isText;
    };
    std::vector<Pending> m_pending;

    // Encoding-queue state.
    AudioConverter m_audioConverter{kSampleRate};
    std::vector<int16_t> m_sampleBuffer;

    QStringList m_finalTranscripts;
    State m_state = State::streaming;
    Completion m_completion;
    qint64 m_flushAskedAtMs = 0;
    qint64 m_lastHeardMs = -1; // when the service last said anything
    qint64 m_samplesSent = 0;  // main thread
    bool m_flushAnswered = false;
    std::atomic_bool m_encounteredErrors{false};
};

} // namespace tarrow
