// The speech model's predict call and the control routes that script it.
#include "ConnectionGate.h"
#include "OggOpusAudio.h"
#include "Recognition.h"
#include "SpeechService.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace tarrow::standin {

std::string fnv1aHex(const std::string& bytes)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

Json segmentsJson(const std::vector<TranscriptSegment>& sentences)
{
    const auto centiseconds = [](double seconds) { return std::round(seconds * 100) / 100; };
    Json segments = Json::array();
    for (const TranscriptSegment& s : sentences)
        segments.push_back(Json{{"id", segments.size()},
                                {"start", centiseconds(s.start)},
                                {"end", centiseconds(s.end)},
                                {"text", s.text}});
    return segments;
}

void noteLanguage(SpeechService& speech, const Json& whisperParams)
{
    if (!whisperParams.is_object()) return;
    std::vector<std::string> codes;
    if (const Json language = whisperParams.value("audio_language", Json()); language.is_string())
        codes.push_back(language.get<std::string>());
    for (const Json& option : whisperParams.value("language_options", Json::array()))
        if (option.is_string()) codes.push_back(option.get<std::string>());
    for (const std::string& code : codes) {
        if (code == "auto" || code == "en" || code.rfind("en-", 0) == 0) continue;
        if (!speech.languageNoted.exchange(true))
            std::fprintf(stderr,
                         "tarrow_standin: the offline speech model knows English only; speech asked for "
                         "as \"%s\" is transcribed as English\n",
                         code.c_str());
        return;
    }
}

namespace {
// Longer than any recording the application makes (it stops at 8 minutes).
constexpr double kMaxRecognisedSeconds = 20 * 60;
// How long an upload waits for a decoder, and how often it looks whether its client still waits.
constexpr auto kDecoderWait = std::chrono::seconds(10);
constexpr auto kClientCheck = std::chrono::milliseconds(500);

const Json kDefaultSegments =
    Json::array({Json{{"id", 0}, {"start", 0.0}, {"end", 1.5}, {"text", " Hello from the stand-in. "}}});

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string packed(const Json& value)
{
    const auto bytes = Json::to_msgpack(value);
    return std::string(bytes.begin(), bytes.end());
}

void replyPacked(httplib::Response& res, int status, const Json& value)
{
    res.status = status;
    res.set_content(packed(value), "application/x-msgpack");
}

// The reply's bytes: a raw script, or {"segments": ...} packed. padBytes puts a "pad" binary first
// so a late reply can trickle out without changing what it means.
std::string replyBytes(const Json& script, std::size_t padBytes = 0)
{
    if (script.contains("raw_hex") && script["raw_hex"].is_string())
        return fromHex(script["raw_hex"].get<std::string>());
    if (script.contains("reply")) return packed(script["reply"]);
    Json reply = Json::object();
    if (padBytes) reply["pad"] = Json::binary(std::vector<std::uint8_t>(padBytes, 0));
    reply["segments"] = script.value("segments", kDefaultSegments);
    if (script.contains("huge_bytes")) {
        // An answer far bigger than any transcript.
        const std::size_t n = script["huge_bytes"].get<std::size_t>();
        reply["padding"] = Json::binary(std::vector<std::uint8_t>(n, 0x20));
    }
    return packed(reply);
}

// A scripted answer wins over recognition.
bool recognises(const SpeechService& speech, const Json& script)
{
    return speech.recognizer && !script.contains("segments") && !script.contains("reply") &&
           !script.contains("raw_hex");
}

// The sentences of an uploaded recording as the reply's segments; a status and error when the audio
// cannot be read or no decoder can be had.
struct Recognised
{
    int status = 200;
    std::string error;
    Json segments;
};

// A decoder for an upload, waiting only while its client is there: at most kDecoderWait for one to
// come back, and past that while one is still being loaded (on a busy machine the first load
// alone takes longer, and a load always ends with a decoder for a waiting request). The pool's
// grace for a decoder coming back counts from the upload's start, not from each short call, so
// an upload loads another decoder while the pool has room.
SpeechRecognizer::Lease leaseForUpload(SpeechRecognizer& recognizer)
{
    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + kDecoderWait;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto until = now < deadline ? std::min(deadline, now + kClientCheck) : now + kClientCheck;
        SpeechRecognizer::Lease decoder = recognizer.lease(nullptr, until, began);
        if (decoder || !recognizer.error().empty() || ConnectionGate::clientGone() ||
            (now >= deadline && !recognizer.loading()))
            return decoder;
    }
}

Recognised recognise(SpeechRecognizer& recognizer, const std::vector<std::uint8_t>& audio)
{
    SpeechRecognizer::Lease decoder = leaseForUpload(recognizer);
    if (!decoder) {
        const std::string why = recognizer.error().empty() ? "every decoder is busy" : recognizer.error();
        return {503, "Speech recognition is unavailable: " + why, {}};
    }
    Recognition recognition(std::move(decoder));
    // Work for a client that has gone is for nobody: the rest of the audio is skipped.
    bool gone = false;
    std::size_t sinceCheck = 0;
    const std::string problem = decodeOggOpus(
        audio.data(), audio.size(), kMaxRecognisedSeconds, [&](const std::int16_t* samples, std::size_t n) {
            if (gone) return;
            if ((sinceCheck += n) >= std::size_t(Recognition::kSampleRate)) {
                sinceCheck = 0;
                gone = ConnectionGate::clientGone();
                if (gone) return;
            }
            recognition.feed(samples, n);
        });
    if (gone) return {503, "The client has gone", {}};
    if (!problem.empty()) return {400, "Bad audio: " + problem, {}};
    return {200, {}, segmentsJson(sentencesOf(recognition.finish()))};
}

void handlePredict(Standin& s, SpeechService& speech, const httplib::Request& req, httplib::Response& res)
{
    Json script;
    Json record = Json::object();
    // When the whole request had arrived (wall clock, microseconds), for the upload benchmark.
    record["received_at_us"] = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    {
        std::lock_guard lock(speech.mutex);
        script = speech.script;
        record["authorization_ok"] = req.get_header_value("Authorization") == "Api-Key " + speech.apiKey;
    }
    record["content_type"] = req.get_header_value("Content-Type");
    record["body_size"] = req.body.size();
    auto keep = [&speech](const Json& r) {
        std::lock_guard lock(speech.mutex);
        if (speech.keepRecords) speech.predictions.push_back(r);
    };
    if (!record["authorization_ok"].get<bool>()) {
        keep(record);
        return reply(res, 401, Json{{"error", "Invalid API key"}});
    }
    Json body = parseBounded(req.body, true);
    const bool shapeOk = !body.is_discarded() && body.is_object() && body.size() == 1 &&
                         body.contains("whisper_input") && body["whisper_input"].is_object() &&
                         body["whisper_input"].contains("audio") &&
                         body["whisper_input"]["audio"].is_object() &&
                         body["whisper_input"]["audio"].value("audio_bytes", Json()).is_binary() &&
                         body["whisper_input"].value("whisper_params", Json()).is_object();
    record["shape_ok"] = shapeOk;
    if (shapeOk) {
        const auto& audio = body["whisper_input"]["audio"]["audio_bytes"].get_binary();
        record["audio_size"] = audio.size();
        record["audio_fnv"] = fnv1aHex(std::string(audio.begin(), audio.end()));
        record["audio_keys"] = body["whisper_input"]["audio"].size();
        record["input_keys"] = body["whisper_input"].size();
        record["whisper_params"] = body["whisper_input"]["whisper_params"];
    }
    keep(record);
    if (!shapeOk) return replyPacked(res, 400, Json{{"error", "Bad request body"}});
    if (recognises(speech, script)) {
        noteLanguage(speech, body["whisper_input"]["whisper_params"]);
        const Recognised recognised =
            recognise(*speech.recognizer, body["whisper_input"]["audio"]["audio_bytes"].get_binary());
        if (recognised.status != 200)
            return replyPacked(res, recognised.status, Json{{"error", recognised.error}});
        script["segments"] = recognised.segments;
    }

    const int delayMs = script.value("predict_delay_ms", 0);
    if (delayMs <= 0) {
        res.status = 200;
        res.set_content(replyBytes(script), "application/x-msgpack");
        return;
    }
    // A late answer that notices a client going away: the leading padding goes out a byte every
    // 20 ms, so a write fails soon after the client dropped the connection. A held answer
    // ("predict_hold") ends its wait early once a later script no longer holds it.
    const std::size_t ticks = std::size_t(delayMs / 20);
    const std::string bytes = replyBytes(script, ticks + 8);
    const bool held = script.value("predict_hold", false);
    res.status = 200;
    auto stopping = &s.stopping;
    res.set_content_provider(
        bytes.size(), "application/x-msgpack",
        [bytes, ticks, held, stopping, &speech](size_t offset, size_t, httplib::DataSink& sink) {
            const auto released = [held, &speech] {
                if (!held) return false;
                std::lock_guard lock(speech.mutex);
                return !speech.script.value("predict_hold", false);
            };
            if (offset == 0) {
                std::size_t i = 0;
                for (; i < ticks && !*stopping && !released(); ++i) {
                    if (!sink.write(bytes.data() + i, 1)) {
                        std::lock_guard lock(speech.mutex);
                        ++speech.predictDropped;
                        return false;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                return sink.write(bytes.data() + i, bytes.size() - i);
            }
            return sink.write(bytes.data() + offset, bytes.size() - offset);
        });
}
} // namespace

void addSpeechRoutes(httplib::Server& server, Standin& s, SpeechService& speech)
{
    s.route(server, "POST", "/environments/production/predict",
            [&s, &speech](const auto& req, auto& res) { handlePredict(s, speech, req, res); });
    server.Get("/__control/speech", [&speech](const auto&, auto& res) {
        std::lock_guard lock(speech.mutex);
        reply(res, 200, speech.status());
    });
    server.Post("/__control/speech", [&speech](const auto& req, auto& res) {
        auto body = parseBody(req);
        if (!body || !body->is_object()) return reply(res, 400, Json{{"error", "object expected"}});
        std::lock_guard lock(speech.mutex);
        speech.script = *body;
        reply(res, 200, Json::object());
    });
    server.Delete("/__control/speech", [&speech](const auto&, auto& res) {
        std::lock_guard lock(speech.mutex);
        speech.reset();
        reply(res, 200, Json::object());
    });
}

} // namespace tarrow::standin
