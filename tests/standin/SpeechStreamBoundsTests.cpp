// The speech stream's bounds on the backend: a client that streams faster than audio can be
// recognised is closed and costs little, and the next dictation is answered at once; metadata
// asking for audio the stream cannot take is refused; a reset of the tests' records while a stream
// is open keeps the backend up; a silent client is closed; the idle backend sleeps, and its threads
// say what they are.
#include "HostileClient.h"
#include "StandinProcess.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace tarrow::test {
namespace {

using Json = nlohmann::ordered_json;

const QByteArray kFlush = "{\"flush\": true}";

// The metadata the application sends, with its audio description replaced when asked.
QString metadata(const Json& streamingParams = Json{{"encoding", "pcm_s16le"}, {"sample_rate", 16000}})
{
    Json m = Json{{"streaming_vad_config", {{"threshold", 0.5}}},
                  {"streaming_params", streamingParams},
                  {"whisper_params", {{"audio_language", "en"}}}};
    return QString::fromStdString(m.dump());
}

// One stream as a client sees it: its close code once closed, and whether the flush was answered.
struct Stream
{
    QWebSocket socket;
    bool answered = false;
    bool closed = false;

    bool open(int port, const QByteArray& key)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const Json m = Json::parse(text.toStdString(), nullptr, false);
            if (m.is_object() && m.value("is_final", false) && m.value("post_flush", false)) answered = true;
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        QNetworkRequest request(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket").arg(port)));
        request.setRawHeader("Authorization", "Api-Key " + key);
        socket.open(request);
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // A second of silence in the application's 1024-byte chunks, then the flush.
    void dictate()
    {
        for (int i = 0; i < 32; ++i)
            socket.sendBinaryMessage(QByteArray(1024, '\0'));
        socket.sendTextMessage(QString::fromLatin1(kFlush));
    }
    int closeCode() const { return int(socket.closeCode()); }
};

// Audio as fast as the socket takes it, in large messages of noise, until the backend closes the
// stream or `bytes` are sent; the backend's peak resident memory meanwhile.
long flood(Stream& stream, qint64 bytes, qint64 pid)
{
    QByteArray noise(512 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    long peak = 0;
    for (qint64 sent = 0; sent < bytes && !stream.closed;) {
        if (stream.socket.bytesToWrite() < 4 * noise.size()) {
            stream.socket.sendBinaryMessage(noise);
            sent += noise.size();
            peak = std::max(peak, residentMb(pid));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    waitUntil([&] { return stream.closed; }, 5000);
    return std::max(peak, residentMb(pid));
}

class SpeechStreamBounds : public ::testing::Test
{
protected:
    // The application's own backend, or the tests' one (recognising when asked).
    void start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), QStringLiteral("standin-speech-key"));
        standin.setEnvironment(environment);
        standin.setExtraArguments(arguments);
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        if (!arguments.contains(QStringLiteral("--no-control")) &&
            !arguments.contains(QStringLiteral("--recognize")))
            return;
        ASSERT_TRUE(speechModelLoaded(standin.port()));
    }
    int socketPort() const { return standin.speechSocketPort(); }

    StandinProcess standin;
};

// Two rounds: a flood, then the application's next dictation.
TEST_F(SpeechStreamBounds, AFloodingStreamIsClosedCostsLittleAndTheNextDictationIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--no-control")}));
    const long startMb = residentMb(standin.pid());
    for (int round = 0; round < 2; ++round) {
        Stream hostile;
        ASSERT_TRUE(hostile.open(socketPort(), "standin-speech-key"));
        hostile.socket.sendTextMessage(metadata());
        // 256 MB: some 2 hours of audio, sent in seconds.
        const long peakMb = flood(hostile, 256LL * 1024 * 1024, standin.pid());
        EXPECT_TRUE(hostile.closed) << "round " << round << ": the flood was taken to the end";
        EXPECT_EQ(hostile.closeCode(), int(QWebSocketProtocol::CloseCodePolicyViolated)) << "round " << round;
        if (kResidentSizesHold)
            EXPECT_LE(peakMb - startMb, 150)
                << "round " << round << ": " << startMb << " MB before, " << peakMb << " MB during";
        std::cout << "round " << round << ": resident " << startMb << " MB before the flood, " << peakMb
                  << " MB at most during it\n";
        if (!hostile.closed) hostile.socket.abort();

        // The application's next dictation is taken and answered within the bound.
        QElapsedTimer answering;
        answering.start();
        Stream dictation;
        ASSERT_TRUE(dictation.open(socketPort(), "standin-speech-key")) << "round " << round;
        dictation.socket.sendTextMessage(metadata());
        dictation.dictate();
        EXPECT_TRUE(waitUntil([&] { return dictation.answered; },
                              int(10000 - std::min<qint64>(answering.elapsed(), 9000))))
            << "round " << round;
    }
    EXPECT_TRUE(standin.isRunning());
}

// The stream takes 16 kHz 16-bit little-endian samples; metadata asking for anything else is
// refused with its reason, and leaving the fields out means that format.
TEST_F(SpeechStreamBounds, MetadataForAudioTheStreamCannotTakeIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--recognize")}));
    const std::vector<std::pair<Json, bool>> cases = {
        {Json{{"encoding", "pcm_s16le"}, {"sample_rate", 16000}}, true},
        {Json::object(), true},
        {Json{{"sample_rate", 8000}}, false},
        {Json{{"sample_rate", 48000}, {"encoding", "pcm_s16le"}}, false},
        {Json{{"sample_rate", "16000"}}, false},
        {Json{{"encoding", "opus"}}, false},
        {Json{{"encoding", "pcm_f32le"}, {"sample_rate", 16000}}, false},
    };
    for (const auto& [params, taken] : cases) {
        Stream stream;
        ASSERT_TRUE(stream.open(socketPort(), "standin-speech-key"));
        stream.socket.sendTextMessage(metadata(params));
        stream.dictate();
        if (taken) {
            EXPECT_TRUE(waitUntil([&] { return stream.answered; }, 20000)) << params.dump();
        } else {
            EXPECT_TRUE(waitUntil([&] { return stream.closed; }, 10000)) << params.dump();
            EXPECT_EQ(stream.closeCode(), int(QWebSocketProtocol::CloseCodeDatatypeNotSupported))
                << params.dump();
            EXPECT_TRUE(stream.socket.closeReason().startsWith(QStringLiteral("Unsupported audio")))
                << stream.socket.closeReason().toStdString();
            EXPECT_FALSE(stream.answered) << params.dump();
        }
    }
}

// A test clears the records while a stream is open; the stream's next chunk and its flush are
// served as usual and nothing is recorded for it any more.
TEST_F(SpeechStreamBounds, ClearingTheRecordsUnderAnOpenStreamKeepsTheBackendUp)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    Stream stream;
    ASSERT_TRUE(stream.open(socketPort(), "standin-speech-key"));
    stream.socket.sendTextMessage(metadata());
    stream.socket.sendBinaryMessage(QByteArray(1024, '\0'));
    ASSERT_TRUE(waitUntil(
        [&] {
            const Json streams =
                standin.control(QStringLiteral("GET"), QStringLiteral("/__control/speech"))["streams"];
            return streams.size() == 1 && streams[0]["chunks"] == 1;
        },
        5000));
    standin.control(QStringLiteral("DELETE"), QStringLiteral("/__control/speech"));
    stream.dictate();
    EXPECT_TRUE(waitUntil([&] { return stream.answered; }, 10000));
    EXPECT_TRUE(standin.isRunning());
    EXPECT_TRUE(
        standin.control(QStringLiteral("GET"), QStringLiteral("/__control/speech"))["streams"].empty());
}

// A client that opened a stream and then said nothing (one that vanished without closing, a
// stopped process) is closed once past the silence bound, whether it sent its metadata or not; a
// stream whose flush is being answered is not: there the backend is the one at work.
TEST_F(SpeechStreamBounds, AStreamSilentPastItsBoundIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    // Every flush is answered after 40 s of silence on both sides.
    standin.control(QStringLiteral("POST"), QStringLiteral("/__control/speech"),
                    Json{{"stream", {{"delay_ms", 40000}}}});
    Stream metadataOnly, nothing, slowAnswer;
    for (Stream* stream : {&metadataOnly, &nothing, &slowAnswer})
        ASSERT_TRUE(stream->open(socketPort(), "standin-speech-key"));
    metadataOnly.socket.sendTextMessage(metadata());
    slowAnswer.socket.sendTextMessage(metadata());
    slowAnswer.dictate();
    // The bound is 30 s; a busy machine may take a while longer to act on it.
    EXPECT_TRUE(waitUntil([&] { return slowAnswer.answered || slowAnswer.closed; }, 180000));
    EXPECT_TRUE(slowAnswer.answered) << "closed while its answer was being worked on";
    EXPECT_TRUE(waitUntil([&] { return metadataOnly.closed && nothing.closed; }, 60000));
    for (Stream* stream : {&metadataOnly, &nothing}) {
        EXPECT_EQ(stream->closeCode(), int(QWebSocketProtocol::CloseCodePolicyViolated));
        EXPECT_EQ(stream->socket.closeReason(), QStringLiteral("The stream was silent for 30 s"));
    }
    EXPECT_TRUE(standin.isRunning());
}

// The threads of a process by name.
std::map<QString, std::vector<QString>> threadsOf(qint64 pid)
{
    std::map<QString, std::vector<QString>> byName;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            byName[QString::fromUtf8(comm.readAll().trimmed())].push_back(tid);
    }
    return byName;
}

long voluntarySwitches(qint64 pid, const QString& tid)
{
    QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLong();
    return -1;
}

// With the application's kept-alive connection open and nothing asked, the connection loop sleeps
// (it woke four times a second); every thread says what it is.
TEST_F(SpeechStreamBounds, TheIdleBackendSleepsAndItsThreadsHaveNames)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--no-control")}));
    httplib::Client kept("127.0.0.1", standin.port());
    kept.set_keep_alive(true);
    auto r = kept.Get("/rest/v1/app_versions?select=*", kAnonHeaders);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);

    auto threads = threadsOf(standin.pid());
    for (const char* name : {"gate-loop", "gate-worker", "stdin-watch"})
        EXPECT_TRUE(threads.count(QString::fromLatin1(name))) << name;
    EXPECT_LE(threads[QStringLiteral("tarrow_standin")].size(), 1u)
        << "only the main thread keeps the program's name";
    ASSERT_EQ(threads[QStringLiteral("gate-loop")].size(), 1u);
    const QString loop = threads[QStringLiteral("gate-loop")].front();

    // The window in which an idle loop must not wake (it is a count of wake-ups, not a time).
    const long before = voluntarySwitches(standin.pid(), loop);
    QThread::msleep(3000);
    const long woke = voluntarySwitches(standin.pid(), loop) - before;
    // A polling loop wakes 12 times in 3 s; a sleeping one only for what the last request left
    // (its sweep, the heap trim, a lock another thread still held).
    EXPECT_LE(woke, 5) << "the idle loop woke " << woke << " times in 3 s";
    std::cout << "the idle connection loop woke " << woke << " times in 3 s\n";
}

} // namespace
} // namespace tarrow::test
