// The offline backend's speech recognition, on festival's US English voice (spoken once into
// build/tests/spoken, as the tests do):
// - rtf: the recogniser alone, in this process on one core (pinned): CPU seconds of the decoding
//   thread per second of audio, over every dictated sentence (each with half a second of silence
//   around it), and the decoder's load time.
// - flush: a 5 s dictation streamed to the stand-in (its own process, recognising) at the pace of
//   speech, 512 samples every 32 ms as the application sends them; from the flush (the key
//   release) until the final answering it has arrived: the text is ready. Also the upload of the
//   same dictation (its Ogg Opus recording) until the reply, the road when streaming is off.
// Prints the medians with the load average beside them.
//   build/bin/tarrow_speech_bench [runs]     (default 5 runs of each)
#include "Recognition.h"
#include "SpeechRecognizer.h"
#include "StandinProcess.h"
#include "audio/processing/OpusRecorder.h"
#include "support/OggOpusRecording.h"
#include "support/SpokenSentences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QWebSocket>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>

using namespace tarrow;
using Json = nlohmann::ordered_json;

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string("?");
}

std::vector<std::int16_t> padded(const std::vector<std::int16_t>& speech)
{
    std::vector<std::int16_t> out(8000, 0);
    out.insert(out.end(), speech.begin(), speech.end());
    out.insert(out.end(), 8000, 0);
    return out;
}

void realTimeFactor(const std::vector<std::vector<std::int16_t>>& sentences, int runs)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    standin::SpeechRecognizer recognizer(standin::SpeechRecognizer::defaultModelDir(), 1);
    QElapsedTimer loading;
    loading.start();
    recognizer.warmUp();
    std::printf("decoder load: %.0f ms\n", double(loading.elapsed()));
    std::vector<double> factors;
    for (int run = 0; run < runs; ++run) {
        double cpu = 0, audio = 0;
        for (const auto& samples : sentences) {
            const double before = threadCpuSeconds();
            standin::Recognition recognition(recognizer.lease());
            for (std::size_t at = 0; at < samples.size(); at += 512)
                recognition.feed(samples.data() + at, std::min<std::size_t>(512, samples.size() - at));
            recognition.finish();
            cpu += threadCpuSeconds() - before;
            audio += double(samples.size()) / 16000;
        }
        factors.push_back(cpu / audio);
    }
    std::printf("real-time factor on one core: %.3f (median of %d runs over %zu sentences; load %s)\n",
                median(factors), runs, sentences.size(), load().c_str());
}

// One streamed dictation: milliseconds from the flush to its answer, or -1.
double flushToText(int port, const std::vector<std::int16_t>& samples, std::string* text)
{
    QWebSocket socket;
    QNetworkRequest request(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket").arg(port)));
    request.setRawHeader("Authorization", "Api-Key standin-speech-key");
    QElapsedTimer sinceFlush;
    double answeredMs = -1;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& message) {
        const Json m = Json::parse(message.toStdString(), nullptr, false);
        if (m.is_discarded() || !m.value("is_final", false)) return;
        *text += m["segments"][0].value("text", std::string()) + " ";
        if (m.value("post_flush", false)) answeredMs = double(sinceFlush.nsecsElapsed()) / 1e6;
    });
    bool open = false;
    QObject::connect(&socket, &QWebSocket::connected, [&] { open = true; });
    socket.open(request);
    QElapsedTimer wait;
    wait.start();
    while (!open && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!open) return -1;
    socket.sendTextMessage(QStringLiteral(
        R"({"streaming_params":{"encoding":"pcm_s16le","sample_rate":16000,"enable_partial_transcripts":true},"whisper_params":{"audio_language":"en"}})"));
    QElapsedTimer pace;
    pace.start();
    for (std::size_t at = 0, n = 0; at + 512 <= samples.size(); at += 512, ++n) {
        while (pace.elapsed() < qint64(n * 32))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        socket.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(samples.data() + at), 1024));
    }
    socket.flush();
    sinceFlush.start();
    socket.sendTextMessage(QStringLiteral("{\"flush\": true}"));
    while (answeredMs < 0 && sinceFlush.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    socket.close();
    return answeredMs;
}

// The upload of the dictation's recording: milliseconds until the reply.
double uploadToText(int port, const QByteArray& recording, std::string* text)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    const Json body = {
        {"whisper_input",
         {{"audio",
           {{"audio_bytes", Json::binary(std::vector<std::uint8_t>(recording.begin(), recording.end()))}}},
          {"whisper_params", {{"audio_language", "en"}}}}}};
    const auto packed = Json::to_msgpack(body);
    QElapsedTimer timer;
    timer.start();
    const auto reply =
        client.Post("/environments/production/predict", {{"Authorization", "Api-Key standin-speech-key"}},
                    std::string(packed.begin(), packed.end()), "application/octet-stream");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!reply || reply->status != 200) return -1;
    const Json answer = Json::from_msgpack(reply->body, true, false);
    for (const auto& s : answer.value("segments", Json::array()))
        *text += s.value("text", std::string()) + " ";
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!test::SpokenSentences::available()) {
        std::fprintf(stderr, "needs festival with the cmu_us_slt_arctic_hts voice and sox\n");
        return 1;
    }
    test::SpokenSentences spoken{QStringLiteral(TARROW_SPOKEN_DIR)};
    std::vector<std::vector<std::int16_t>> said, sentences;
    for (const QString& s : test::dictatedSentences()) {
        said.push_back(spoken.samples(s).value_or(std::vector<std::int16_t>()));
        sentences.push_back(padded(said.back()));
    }

    // A 5 s dictation: two sentences, half a second apart.
    std::vector<std::int16_t> dictation(4000, 0);
    dictation.insert(dictation.end(), said[0].begin(), said[0].end());
    dictation.insert(dictation.end(), 8000, 0);
    dictation.insert(dictation.end(), said[1].begin(), said[1].end());
    dictation.resize(std::max<std::size_t>(dictation.size(), 16000 * 5), 0);
    std::printf("dictation: %.2f s\n", double(dictation.size()) / 16000);
    QTemporaryDir dir;
    const QByteArray recording =
        tarrow::test::oggOpusRecording(dictation, dir.filePath(QStringLiteral("dictation.opus")));

    test::StandinProcess standin;
    standin.setExtraArguments({QStringLiteral("--recognize")});
    QString error;
    if (!standin.start(&error)) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<double> flushes, uploads;
    std::string text;
    for (int run = 0; run < runs + 1; ++run) {
        std::string streamed, uploaded;
        const double flush = flushToText(standin.speechSocketPort(), dictation, &streamed);
        const double upload = uploadToText(standin.port(), recording, &uploaded);
        if (run == 0) { // the first loads the stand-in's decoder, if its warm-up has not yet
            text = streamed;
            std::printf("streamed: %s\nuploaded: %s\n", streamed.c_str(), uploaded.c_str());
            continue;
        }
        flushes.push_back(flush);
        uploads.push_back(upload);
    }
    std::printf("5 s dictation, streaming on: flush to text ready %.0f ms (median of %d; load %s)\n",
                median(flushes), runs, load().c_str());
    std::printf("5 s dictation, streaming off: upload to text %.0f ms (median of %d)\n", median(uploads),
                runs);
    standin.stop();

    realTimeFactor(sentences, runs);
    return 0;
}
