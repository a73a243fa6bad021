#pragma once

#include "Standin.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarrow::standin {

class SpeechRecognizer;

// The hosted speech model's stand-in: the predict call (MessagePack in and out, "Api-Key" checked)
// on the HTTP server, and the streaming endpoint on a WebSocket server of its own port. Tests
// script both through /__control/speech and read back what arrived.
struct SpeechService
{
    std::mutex mutex;
    std::string apiKey = "standin-speech-key";
    int wsPort = 0;
    // Off in the application's own stand-in: nobody can read what arrived there.
    bool keepRecords = true;
    // Set: unscripted answers are recognised from the audio (always in the application's own
    // stand-in). Lives for the whole process.
    SpeechRecognizer* recognizer = nullptr;
    // The offline model knows English only; a request for another language is said once.
    std::atomic<bool> languageNoted{false};
    // The largest WebSocket message taken; a larger one closes the connection.
    static constexpr long long maxMessageBytes = 1024 * 1024;

    // Script (see README): "segments" or "raw_hex" for predict, "predict_delay_ms", "predict_hold", "stream"
    // for every new connection, "stream_queue" consumed one per connection first.
    Json script = Json::object();
    Json predictions = Json::array(); // one record per predict request
    Json streams = Json::array();     // one record per WebSocket connection
    std::uint64_t streamsGeneration =
        0;                  // a reset starts a new list: connections open before it keep no record
    int predictDropped = 0; // delayed replies whose client went away

    void reset()
    {
        script = Json::object();
        predictions = Json::array();
        streams = Json::array();
        ++streamsGeneration;
        predictDropped = 0;
    }
    // The script of a new connection.
    Json nextStreamScript()
    {
        if (script.contains("stream_queue") && script["stream_queue"].is_array() &&
            !script["stream_queue"].empty()) {
            Json next = script["stream_queue"].front();
            script["stream_queue"].erase(script["stream_queue"].begin());
            return next;
        }
        return script.value("stream", Json::object());
    }
    Json status() const
    {
        return Json{{"ws_port", wsPort},
                    {"predictions", predictions},
                    {"streams", streams},
                    {"predict_dropped", predictDropped}};
    }
};

std::string fnv1aHex(const std::string& bytes);

struct TranscriptSegment;
// Sentences as the reply's segments: id, start and end (seconds), text.
Json segmentsJson(const std::vector<TranscriptSegment>& sentences);

// With a recogniser: notes once that another language than English was asked for.
void noteLanguage(SpeechService& speech, const Json& whisperParams);

void addSpeechRoutes(httplib::Server& server, Standin& standin, SpeechService& speech);

// Starts the WebSocket endpoint on 127.0.0.1 (port 0: a free one) in the calling thread's event
// loop; returns the port, 0 on failure.
int startSpeechSocketServer(SpeechService& speech, unsigned short port = 0);

} // namespace tarrow::standin
