// The speech model's streaming endpoint: metadata first, binary audio, the flush, then finals and
// partials as each connection's script says. It never closes a connection after answering a flush
// and keeps counting audio that follows it. A recognising stand-in decodes the audio as it arrives
// and answers the flush with what was said, one final per sentence; until then an empty partial
// every second says the answer is still being worked on. It takes 16 kHz 16-bit little-endian
// audio only, and closes a stream whose audio comes faster than it can be recognised or runs
// longer than any recording. A stream holds a decoder only from its first audio to its flush, and
// one whose client stays silent past kSilenceLimitMs, or whose audio falls kBehindLimitMs behind
// the clock, is closed: an idle, vanished or trickling client holds nothing from the dictations of
// others.
#include "SpeechService.h"
#include "StreamingRecognition.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstring>
#include <memory>
#include <string>

namespace tarrow::standin {

namespace {
Json finalMessage(const std::string& text, bool isFinal, bool postFlush)
{
    return Json{{"is_final", isFinal},
                {"segments", Json::array({Json{{"start", 0.0}, {"end", 1.0}, {"text", text}}})},
                {"post_flush", postFlush}};
}

// How often a stream whose flush is not answered yet says it is still at work.
constexpr int kProgressMs = 1000;
// The longest a client may stay silent while the stream waits for it. The application sends its
// metadata as the recording starts and then audio every 32 ms until the flush (a pause in the
// speech is still audio), and it gives up on an answer it waits for after 5 s of quiet: a client
// silent for this long is gone (a stopped process, a suspended machine) or never meant to talk.
constexpr int kSilenceLimitMs = 30000;
// How far a recognised stream's audio may fall behind the time since its first audio came. The
// application sends what it records as it records it, pauses included, and what it captured before
// the socket opened all at once, so it falls behind only while its machine stalls; a client that
// sends a frame now and then, never silent for long, would keep its decoder from everyone else.
constexpr int kBehindLimitMs = 30000;

// What in the metadata's audio description this endpoint cannot take; empty when it can. A field
// left out means the only format there is.
std::string unsupportedAudio(const Json& metadata)
{
    const Json params = metadata.is_object() ? metadata.value("streaming_params", Json()) : Json();
    if (!params.is_object()) return {};
    if (const auto e = params.find("encoding"); e != params.end() && *e != "pcm_s16le")
        return "encoding " + e->dump() + " (pcm_s16le only)";
    if (const auto r = params.find("sample_rate");
        r != params.end() && !(r->is_number() && r->get<double>() == Recognition::kSampleRate))
        return "sample_rate " + r->dump() + " (16000 only)";
    return {};
}

// A scripted stream keeps its script; any other is recognised when the stand-in recognises.
bool recognises(const SpeechService& speech, const Json& script)
{
    return speech.recognizer && !script.contains("finals") && !script.contains("early_finals") &&
           !script.contains("mode");
}

struct Connection : std::enable_shared_from_this<Connection>
{
    SpeechService* speech;
    QWebSocket* socket;
    Json script;
    std::size_t index;        // into speech->streams
    std::uint64_t generation; // of speech->streams: a reset starts a new one
    bool gotMetadata = false;
    bool flushed = false;
    bool answered = false;
    bool recognising = false; // the audio is recognised, from its first sample on
    std::unique_ptr<StreamingRecognition> recognition;
    QTimer* silence = nullptr; // runs while the stream waits for its client
    QTimer* behind = nullptr;  // runs while a decoder is taken for the stream's audio
    QElapsedTimer audioClock;  // from the first audio recognised
    long long audioSamples = 0;

    // Only the record this connection made: after a reset it has none.
    template <typename F> void record(F change)
    {
        std::lock_guard lock(speech->mutex);
        if (speech->keepRecords && speech->streamsGeneration == generation && index < speech->streams.size())
            change(speech->streams[index]);
    }

    // Ends the stream with a reason; its recognition stops without waiting for its thread.
    void refuse(QWebSocketProtocol::CloseCode code, const QString& reason)
    {
        recognition.reset();
        answered = true;
        silence->stop();
        if (behind) behind->stop();
        socket->close(code, reason);
    }

    // The client spoke (or was answered): its silence counts from now.
    void heard() { silence->start(); }

    void watchSilence()
    {
        silence = new QTimer(socket);
        silence->setSingleShot(true);
        silence->setInterval(kSilenceLimitMs);
        std::weak_ptr<Connection> self = weak_from_this();
        QObject::connect(silence, &QTimer::timeout, silence, [self] {
            auto connection = self.lock();
            if (!connection) return;
            // A flush being answered waits for this side, not for the client.
            if (connection->flushed && !connection->answered) return connection->heard();
            connection->refuse(QWebSocketProtocol::CloseCodePolicyViolated,
                               QStringLiteral("The stream was silent for %1 s").arg(kSilenceLimitMs / 1000));
        });
        silence->start();
    }

    // Closes the stream once its audio is past kBehindLimitMs behind the clock; otherwise looks
    // again when it would be, unless more comes.
    void keepPace()
    {
        if (!recognition || flushed || answered) return;
        const long long due =
            audioSamples * 1000 / Recognition::kSampleRate + kBehindLimitMs - audioClock.elapsed();
        if (due > 0) return behind->start(int(due));
        refuse(QWebSocketProtocol::CloseCodePolicyViolated,
               QStringLiteral("The stream's audio fell %1 s behind the clock").arg(kBehindLimitMs / 1000));
    }

    void startPaceWatch()
    {
        audioClock.start();
        behind = new QTimer(socket);
        behind->setSingleShot(true);
        std::weak_ptr<Connection> self = weak_from_this();
        QObject::connect(behind, &QTimer::timeout, behind, [self] {
            if (auto connection = self.lock()) connection->keepPace();
        });
    }

    // An empty partial every second until the flush is answered, so a client can tell a slow
    // answer from a lost one.
    void sayProgress()
    {
        auto* timer = new QTimer(socket);
        timer->setInterval(kProgressMs);
        std::weak_ptr<Connection> self = weak_from_this();
        QObject::connect(timer, &QTimer::timeout, timer, [self, timer] {
            auto connection = self.lock();
            if (!connection || connection->answered) {
                timer->deleteLater();
                return;
            }
            connection->send(finalMessage("", false, false));
        });
        timer->start();
    }

    void send(const Json& message)
    {
        const QString text = QString::fromStdString(message.dump());
        if (script.value("binary_frames", false))
            socket->sendBinaryMessage(text.toUtf8());
        else
            socket->sendTextMessage(text);
    }

    // The finals of the script: all but the last plain, the last one marked post_flush.
    void answerFlush()
    {
        answered = true;
        heard();
        const std::string mode = script.value("mode", "answer");
        if (mode == "ignore_flush") return;
        if (mode == "malformed") socket->sendTextMessage(QStringLiteral("{\"is_final\": tru"));
        Json finals = script.value("finals", Json::array({"Hello from the stand-in."}));
        send(finalMessage(finals.empty() ? "" : finals.back().get<std::string>(), false, false));
        for (std::size_t i = 0; i < finals.size(); ++i)
            send(finalMessage(finals[i].get<std::string>(), true, i + 1 == finals.size()));
    }

    // The recognised sentences, one final each, the last one answering the flush; a single empty
    // final when nothing was said.
    void answerRecognised(const std::optional<std::vector<RecognisedWord>>& words)
    {
        answered = true;
        heard();
        recognition.reset();
        if (!words) {
            socket->close(QWebSocketProtocol::CloseCodeBadOperation,
                          QStringLiteral("Speech recognition is unavailable"));
            return;
        }
        const Json segments = segmentsJson(sentencesOf(*words));
        if (segments.empty()) return send(finalMessage("", true, true));
        for (std::size_t i = 0; i < segments.size(); ++i)
            send(Json{{"is_final", true},
                      {"segments", Json::array({segments[i]})},
                      {"post_flush", i + 1 == segments.size()}});
    }

    void startRecognition(const Json& metadata)
    {
        if (const std::string unsupported = unsupportedAudio(metadata); !unsupported.empty())
            return refuse(QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                          QString::fromStdString("Unsupported audio: " + unsupported));
        noteLanguage(*speech, metadata.is_object() ? metadata.value("whisper_params", Json()) : Json());
        recognising = true;
    }

    void finishRecognition()
    {
        if (!recognition) return answerRecognised(std::vector<RecognisedWord>()); // no audio, no words
        // The words come on the decoding thread; they are answered on this one, if the connection
        // is still there.
        std::weak_ptr<Connection> self = weak_from_this();
        recognition->finish([self](std::optional<std::vector<RecognisedWord>> words) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, words = std::move(words)] {
                    if (auto connection = self.lock()) connection->answerRecognised(words);
                },
                Qt::QueuedConnection);
        });
    }

    void onText(const QString& text)
    {
        heard();
        const std::string bytes = text.toStdString();
        const Json parsed = parseBounded(bytes);
        if (parsed.is_discarded() && Json::accept(bytes)) {
            // Valid but nested deeper than anything a client sends.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Nesting too deep"));
            return;
        }
        if (!gotMetadata) {
            gotMetadata = true;
            record(
                [&](Json& r) { r["metadata"] = parsed.is_discarded() ? Json(text.toStdString()) : parsed; });
            const std::string mode = script.value("mode", "answer");
            if (mode == "early_close") {
                socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closing early"));
                return;
            }
            // Finals said while the user still speaks, before any flush.
            for (const auto& f : script.value("early_finals", Json::array()))
                send(finalMessage(f.get<std::string>(), true, false));
            if (mode == "garbage_while_streaming") socket->sendTextMessage(QStringLiteral("garbage"));
            if (recognises(*speech, script)) startRecognition(parsed);
            return;
        }
        record([&](Json& r) { r["texts"].push_back(text.toStdString()); });
        if (text == QLatin1String("{\"flush\": true}")) {
            flushed = true;
            if (behind) behind->stop();
            record([&](Json& r) { r["flush_received"] = true; });
            if (recognising) {
                if (answered) return; // refused already
                sayProgress();
                return finishRecognition();
            }
            const int delay = script.value("delay_ms", 0);
            if (delay > 0) {
                if (script.value("progress", false)) sayProgress();
                QTimer::singleShot(delay, socket, [this] { answerFlush(); });
            } else
                answerFlush();
        }
    }

    void onBinary(const QByteArray& data)
    {
        heard();
        // The decoder is taken with the first audio: a stream that sends none holds none.
        if (recognising && !flushed && !answered && !recognition) {
            recognition = std::make_unique<StreamingRecognition>(*speech->recognizer);
            startPaceWatch();
        }
        if (recognition && !flushed) {
            // 16-bit little-endian samples, as on this machine; an odd last byte is dropped.
            std::vector<std::int16_t> samples(std::size_t(data.size()) / 2);
            std::memcpy(samples.data(), data.constData(), samples.size() * 2);
            switch (recognition->feed(std::move(samples))) {
            case StreamingRecognition::Fed::taken:
                audioSamples += data.size() / 2;
                keepPace();
                break;
            case StreamingRecognition::Fed::backlogged:
                refuse(QWebSocketProtocol::CloseCodePolicyViolated,
                       QStringLiteral("Audio arrives faster than it can be recognised"));
                break;
            case StreamingRecognition::Fed::tooLong:
                refuse(QWebSocketProtocol::CloseCodeTooMuchData,
                       QStringLiteral("The stream is longer than any recording"));
                break;
            }
        }
        record([&](Json& r) {
            r["chunks"] = r["chunks"].get<int>() + 1;
            r["audio_bytes"] = r["audio_bytes"].get<long long>() + data.size();
            if (data.size() != 1024) r["odd_chunks"] = r["odd_chunks"].get<int>() + 1;
            if (!gotMetadata) r["audio_before_metadata"] = true;
            if (flushed) r["audio_after_flush"] = r["audio_after_flush"].get<int>() + 1;
        });
    }
};
} // namespace

int startSpeechSocketServer(SpeechService& speech, unsigned short port)
{
    // Lives as long as the application object.
    auto* server = new QWebSocketServer(QStringLiteral("standin-speech"), QWebSocketServer::NonSecureMode,
                                        QCoreApplication::instance());
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    QObject::connect(server, &QWebSocketServer::newConnection, server, [server, &speech] {
        while (QWebSocket* socket = server->nextPendingConnection()) {
            auto connection = std::make_shared<Connection>();
            connection->speech = &speech;
            connection->socket = socket;
            socket->setMaxAllowedIncomingMessageSize(SpeechService::maxMessageBytes);
            socket->setMaxAllowedIncomingFrameSize(SpeechService::maxMessageBytes);
            const QNetworkRequest request = socket->request();
            const std::string auth = request.rawHeader("Authorization").toStdString();
            {
                std::lock_guard lock(speech.mutex);
                connection->script = speech.nextStreamScript();
                connection->index = speech.streams.size();
                connection->generation = speech.streamsGeneration;
                if (speech.keepRecords)
                    speech.streams.push_back(Json{{"path", request.url().path().toStdString()},
                                                  {"authorization_ok", auth == "Api-Key " + speech.apiKey},
                                                  {"metadata", nullptr},
                                                  {"texts", Json::array()},
                                                  {"chunks", 0},
                                                  {"odd_chunks", 0},
                                                  {"audio_bytes", 0LL},
                                                  {"flush_received", false},
                                                  {"audio_after_flush", 0},
                                                  {"audio_before_metadata", false},
                                                  {"closed", false},
                                                  {"close_code", nullptr}});
                if (auth != "Api-Key " + speech.apiKey) {
                    socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                  QStringLiteral("Invalid API key"));
                    socket->deleteLater();
                    continue;
                }
            }
            connection->watchSilence();
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [connection](const QString& t) { connection->onText(t); });
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                             [connection](const QByteArray& d) { connection->onBinary(d); });
            QObject::connect(socket, &QWebSocket::disconnected, socket, [connection, socket] {
                connection->record([&](Json& r) {
                    r["closed"] = true;
                    r["close_code"] = int(socket->closeCode());
                });
                socket->deleteLater();
            });
        }
    });
    return server->serverPort();
}

} // namespace tarrow::standin
