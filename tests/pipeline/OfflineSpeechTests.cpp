// The offline backend transcribes real speech (festival's US English voice) through the
// application's own upload and streaming clients, as the application's embedded backend runs and
// as tests ask for it: word errors over a set of dictated sentences, the text's form, silence,
// another language and audio that is no recording; the first upload on a busy machine while the
// model still loads, and an upload beside streams that send no audio, beside a stream holding the
// only decoder loaded and beside streams that trickle their audio.
#include "SpeechStandin.h"
#include "audio/processing/OpusRecorder.h"
#include "pipeline/ASR.h"
#include "pipeline/PipelineError.h"
#include "pipeline/WhisperStreamer.h"
#include "platform/foundation/Clock.h"
#include "support/HeldSounds.h"
#include "support/MachineLoad.h"
#include "support/MissingTool.h"
#include "support/SpokenSentences.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

using namespace tarrow;
using namespace tarrow::test;
using Json = StandinProcess::Json;

namespace {

AudioBuffer bufferOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count)
{
    AudioBuffer b;
    b.format = {16000, 1};
    for (std::size_t i = from; i < std::min(samples.size(), from + count); ++i)
        b.samples.push_back(samples[i] / 32768.0f);
    return b;
}

// Half a second of silence before and after, as a held hotkey gives.
std::vector<std::int16_t> padded(std::vector<std::int16_t> speech)
{
    std::vector<std::int16_t> out(8000, 0);
    out.insert(out.end(), speech.begin(), speech.end());
    out.insert(out.end(), 8000, 0);
    return out;
}

class OfflineSpeech : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SpokenSentences::available())
            TARROW_MISSING_TOOL() << "needs festival with the cmu_us_slt_arctic_hts voice and sox";
    }

    // The application's own backend (no control routes, keys of its run) or a test's one that is
    // asked to recognise.
    void startBackend(bool applicationsOwn)
    {
        if (applicationsOwn) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), key);
            standin.setEnvironment(env);
            standin.setExtraArguments({QStringLiteral("--no-control")});
        } else {
            key = SpeechStandin::apiKey();
            standin.setExtraArguments({QStringLiteral("--recognize")});
        }
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        // Both are the offline backend's recogniser, on this machine.
        asr = std::make_unique<ASR>(
            speech.predictUrl(), key, [this] { return language; }, BackendKind::embedded);
    }

    std::vector<std::int16_t> said(const QString& text)
    {
        auto samples = spoken.samples(text);
        EXPECT_TRUE(samples) << text.toStdString();
        return padded(samples.value_or(std::vector<std::int16_t>()));
    }

    // The samples as the application records them: its own Ogg Opus writer, after its capture
    // processing (the 20 dB gain and limiter) when `processed`.
    QString recording(const std::vector<std::int16_t>& samples, bool processed = false)
    {
        const QString path = dir.filePath(QStringLiteral("recording_%1.opus").arg(++recordings));
        OpusRecorder recorder(processed ? OpusRecorder::makeDefaultProcessor() : nullptr);
        if (!recorder.startRecording(path)) return {};
        for (std::size_t at = 0; at < samples.size(); at += 480)
            recorder.append(bufferOf(samples, at, 480));
        return recorder.stopRecording().success ? path : QString();
    }

    QString uploaded(const std::vector<std::int16_t>& samples, bool processed = false)
    {
        const QString path = recording(samples, processed);
        EXPECT_FALSE(path.isEmpty());
        return runTask(asr->transcribe(path, std::nullopt));
    }

    // What the streaming client hands back; "<failed>" when the stream failed, "<late>" when no
    // answer came.
    QString streamed(const std::vector<std::int16_t>& samples)
    {
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(standin.speechSocketPort());
        url.setPath(QStringLiteral("/environments/production/websocket"));
        WhisperStreamer streamer(
            url, key, [this] { return language; }, clock, BackendKind::embedded);
        std::optional<std::optional<QString>> result;
        streamer.startStreaming();
        // Captured buffers of 10 ms, as the microphone gives them.
        for (std::size_t at = 0; at < samples.size(); at += 160)
            streamer.sendAudio(bufferOf(samples, at, 160));
        QCoreApplication::processEvents();
        streamer.stopStreamingWithFlush([&](std::optional<QString> r) { result = r; });
        // The flush's own time-out runs on the virtual clock: only the backend's answer ends this.
        if (!waitUntil([&] { return result.has_value(); }, kSpeechModelLoadMs))
            return QStringLiteral("<late>");
        return result->value_or(QStringLiteral("<failed>"));
    }

    // Word errors over every dictated sentence, through `transcribe`.
    void expectDictationHeard(const std::function<QString(const std::vector<std::int16_t>&)>& transcribe)
    {
        int errors = 0, words = 0;
        for (const QString& sentence : dictatedSentences()) {
            const QString text = transcribe(said(sentence));
            errors += wordErrors(wordsOf(sentence), wordsOf(text));
            words += int(wordsOf(sentence).size());
            ASSERT_FALSE(text.isEmpty()) << sentence.toStdString();
            EXPECT_TRUE(text.front().isUpper()) << text.toStdString();
            // A question ("Can you call me back later?") ends as one.
            EXPECT_TRUE(text.endsWith(sentence.back())) << text.toStdString();
            std::printf("said \"%s\", heard \"%s\"\n", qPrintable(sentence), qPrintable(text));
        }
        EXPECT_LE(double(errors) / words, 0.2) << errors << " word errors in " << words << " words";
    }

    SpokenSentences spoken{QStringLiteral(TARROW_SPOKEN_DIR)};
    StandinProcess standin;
    SpeechStandin speech{standin};
    QString key = QStringLiteral("key-of-this-run");
    Json language = Json{{"audio_language", "en"}};
    std::unique_ptr<ASR> asr;
    VirtualClock clock;
    QTemporaryDir dir;
    int recordings = 0;
};

} // namespace

TEST_F(OfflineSpeech, UploadedRecordingsAreTranscribed)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(false));
    expectDictationHeard([this](const auto& samples) { return uploaded(samples); });
}

TEST_F(OfflineSpeech, StreamedAudioIsTranscribed)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(false));
    expectDictationHeard([this](const auto& samples) { return streamed(samples); });
    // The stream's answers came from the audio it was sent, not from the recording.
    EXPECT_TRUE(speech.status()["predictions"].empty());
}

// The application starts its backend without asking: it recognises all the same, and speech in
// another language asked for is transcribed as English rather than lost.
TEST_F(OfflineSpeech, TheApplicationsOwnBackendRecognisesAnyLanguageAsEnglish)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(true));
    language = Json{{"audio_language", "auto"}, {"language_options", Json::array({"de", "en"})}};
    const QString sentence = dictatedSentences()[3];
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(uploaded(said(sentence)))), 1);
    language = Json{{"audio_language", "fr"}};
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(streamed(said(sentence)))), 1);
}

// Nothing said: no text, so the application's own "no speech" path takes over; audio that is no
// recording is refused as a failed upload that keeps the recording.
TEST_F(OfflineSpeech, SilenceGivesNoTextAndBadAudioAFailureThatKeepsTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(false));
    const std::vector<std::int16_t> quiet(16000 * 2, 0);
    EXPECT_EQ(uploaded(quiet), QString());
    EXPECT_EQ(streamed(quiet), QString());

    std::optional<QByteArray> junk = QByteArray("OggS but no recording at all");
    try {
        runTask(asr->transcribe(std::nullopt, junk));
        ADD_FAILURE() << "bad audio was transcribed";
    } catch (const PipelineError& e) {
        EXPECT_EQ(e.title(), QStringLiteral("Transcription Error (Your Recording is Saved)"));
    }
}

namespace {
// Whether a thread of the process carries this name.
bool hasThread(qint64 pid, const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) return true;
    }
    return false;
}
} // namespace

// Fast transcription off, the first dictation after a launch is an upload, here on a machine with
// two busy threads a core while the backend still loads its model at the lowest priority. It
// waits for that load (carried on at its own priority, no second one beside it) and is transcribed.
// The machine is busy for as long as the warm-up's thread is at it: the words are the request's.
TEST_F(OfflineSpeech, TheFirstUploadOnABusyMachineIsTranscribedWhileTheModelLoads)
{
    const QString sentence = dictatedSentences()[2];
    const QString path = recording(said(sentence)); // spoken before the machine gets busy
    ASSERT_FALSE(path.isEmpty());
    auto busy = std::make_unique<MachineLoad>(true, 2);
    ASSERT_NO_FATAL_FAILURE(startBackend(true));
    std::atomic<bool> done{false};
    std::thread calm([&] {
        while (!done && hasThread(standin.pid(), "speech-warmup"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        busy.reset();
    });
    QString text;
    try {
        text = runTask(asr->transcribe(path, std::nullopt));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    done = true;
    calm.join();
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(text)), 1) << text.toStdString();
}

// Streams that sent their metadata and then nothing (a recording that has not started, a client
// that stopped or vanished) hold no decoder: an upload beside four of them is transcribed. Each
// stream's metadata has been taken when its ping is answered.
TEST_F(OfflineSpeech, AnUploadBesideStreamsThatSendNoAudioIsTranscribed)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(true));
    const QString sentence = dictatedSentences()[1];
    const QString path = recording(said(sentence));
    ASSERT_FALSE(path.isEmpty());
    // The model is in first: the bound below is no load's.
    ASSERT_EQ(uploaded(std::vector<std::int16_t>(16000, 0)), QString());
    std::vector<std::unique_ptr<QWebSocket>> silent;
    int pongs = 0;
    for (int i = 0; i < 4; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::pong, [&pongs] { ++pongs; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket")
                                         .arg(standin.speechSocketPort())));
        request.setRawHeader("Authorization", "Api-Key " + key.toUtf8());
        socket->open(request);
        ASSERT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 20000));
        socket->sendTextMessage(QString::fromStdString(Json{
            {"streaming_params", {{"encoding", "pcm_s16le"}, {"sample_rate", 16000}}},
            {"whisper_params", language}}.dump()));
        socket->ping();
        silent.push_back(std::move(socket));
    }
    ASSERT_TRUE(waitUntil([&] { return pongs == 4; }, 20000));
    QElapsedTimer took;
    took.start();
    const QString text = runTask(asr->transcribe(path, std::nullopt));
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(text)), 1) << text.toStdString();
    // A generous bound, not a latency: beside streams that held decoders the upload was refused
    // ("every decoder is busy") after waiting 10 s.
    EXPECT_LE(took.elapsed(), 20000);
    for (const auto& socket : silent)
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState)
            << "a silent stream is kept within its bound";
}

// The application's two roads: the stream hears the microphone as it is, the upload the recording
// after the 20 dB gain and limiter. Holds over sounds that are no speech give no words on either
// (the upload was where an arpeggio became "Oh." and breathing "If."), and a quiet sentence comes
// through both.
TEST_F(OfflineSpeech, HoldsOverSoundsThatAreNoSpeechGiveNoWordsOnEitherRoad)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(false));
    for (const auto& [name, sound] : HeldSounds::all()) {
        const std::vector<std::int16_t> held = padded(sound);
        EXPECT_EQ(uploaded(held, true).toStdString(), "") << name;
        EXPECT_EQ(streamed(held).toStdString(), "") << name;
    }
    const QString sentence = dictatedSentences()[2];
    std::vector<std::int16_t> quiet = said(sentence);
    for (std::int16_t& s : quiet)
        s = std::int16_t(s / 10); // peaks near -30 dBFS, a speaker an arm's length away
    // Comes through: most of its words (accuracy is the bench's to judge).
    const int words = int(wordsOf(sentence).size());
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(uploaded(quiet, true))) * 5, words * 2);
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(streamed(quiet))) * 5, words * 2);
}

namespace {
// A client of the speech socket that sends silence in the application's 1024-byte messages:
// `first` of them at once, then one every `everyMs` of wall time (32: in real time, as the
// application sends a pause while the key is held, catching up after a late turn).
struct SilenceSender
{
    int first = 1;
    int everyMs = 32;
    QWebSocket socket;
    QTimer tick;
    QElapsedTimer clock;
    qint64 sent = 0;
    int pongs = 0;
    bool answered = false;
    bool closed = false;

    bool open(int port, const QString& key, const Json& language)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const Json m = Json::parse(text.toStdString(), nullptr, false);
            if (m.is_object() && m.value("is_final", false) && m.value("post_flush", false)) answered = true;
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QWebSocket::pong, [this] { ++pongs; });
        QNetworkRequest request(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/environments/production/websocket").arg(port)));
        request.setRawHeader("Authorization", "Api-Key " + key.toUtf8());
        socket.open(request);
        if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 20000))
            return false;
        socket.sendTextMessage(QString::fromStdString(Json{
            {"streaming_params", {{"encoding", "pcm_s16le"}, {"sample_rate", 16000}}},
            {"whisper_params", language}}.dump()));
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            for (const qint64 due = first + clock.elapsed() / everyMs; sent < due && !closed; ++sent)
                socket.sendBinaryMessage(QByteArray(1024, '\0'));
        });
        tick.start(10);
        return true;
    }
    // Whether the backend has taken what was sent so far (its pong comes after it).
    bool taken()
    {
        const int before = pongs;
        socket.ping();
        return waitUntil([&] { return pongs > before || closed; }, 20000) && !closed;
    }
    void flush()
    {
        tick.stop();
        socket.sendTextMessage(QStringLiteral("{\"flush\": true}"));
    }
};
} // namespace

// A dictation streaming in real time holds the only decoder loaded (the pool may have three) when
// an upload comes beside it, as when a row is re-transcribed during a long dictation or two
// dictations overlap: the upload loads a decoder of its own and is transcribed (it was refused,
// "every decoder is busy", after waiting 10 s for the stream's to come back), and the stream is
// answered at its flush.
TEST_F(OfflineSpeech, AnUploadBesideAStreamHoldingTheOnlyDecoderIsTranscribed)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(true));
    const QString sentence = dictatedSentences()[1];
    const QString path = recording(said(sentence));
    ASSERT_FALSE(path.isEmpty());
    // One decoder in and free again: the stream's first audio takes it.
    ASSERT_EQ(uploaded(std::vector<std::int16_t>(16000, 0)), QString());
    SilenceSender dictation;
    ASSERT_TRUE(dictation.open(standin.speechSocketPort(), key, language));
    // A second and a half of its audio taken: its decoding thread has long had the decoder.
    waitUntil([] { return false; }, 1500);
    ASSERT_TRUE(dictation.taken());
    QString text;
    try {
        text = runTask(asr->transcribe(path, std::nullopt));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(text)), 1) << text.toStdString();
    EXPECT_FALSE(dictation.closed) << dictation.socket.closeReason().toStdString();
    dictation.flush();
    EXPECT_TRUE(waitUntil([&] { return dictation.answered || dictation.closed; }, kSpeechModelLoadMs));
    EXPECT_TRUE(dictation.answered) << dictation.socket.closeReason().toStdString();
}

// Streams that send a second of audio and then a message every 5 s (never silent for the silence
// bound) held all three decoders for as long as they went on, and every upload beside them was
// refused. Once a stream's audio is 30 s behind the time since its first audio came it is closed
// and its decoder given back, and an upload is transcribed; a dictation beside them that sends
// its audio in real time, a pause as long as theirs included, is kept and answered.
TEST_F(OfflineSpeech, StreamsThatTrickleTheirAudioAreClosedAndAnUploadBesideThemIsTranscribed)
{
    ASSERT_NO_FATAL_FAILURE(startBackend(true));
    const QString sentence = dictatedSentences()[1];
    const QString path = recording(said(sentence));
    ASSERT_FALSE(path.isEmpty());
    std::array<SilenceSender, 3> trickling;
    for (SilenceSender& stream : trickling) {
        stream.first = 32;
        stream.everyMs = 5000;
        ASSERT_TRUE(stream.open(standin.speechSocketPort(), key, language));
    }
    SilenceSender paused;
    ASSERT_TRUE(paused.open(standin.speechSocketPort(), key, language));
    // 30 s of the backend's clock; a busy machine may take a while longer to act on it.
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::all_of(trickling.begin(), trickling.end(), [](const auto& t) { return t.closed; });
        },
        180000))
        << "the trickling streams were kept";
    for (const SilenceSender& stream : trickling) {
        EXPECT_EQ(int(stream.socket.closeCode()), int(QWebSocketProtocol::CloseCodePolicyViolated));
        EXPECT_EQ(stream.socket.closeReason().toStdString(), "The stream's audio fell 30 s behind the clock");
    }
    EXPECT_FALSE(paused.closed) << paused.socket.closeReason().toStdString();

    QString text;
    try {
        text = runTask(asr->transcribe(path, std::nullopt));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_LE(wordErrors(wordsOf(sentence), wordsOf(text)), 1) << text.toStdString();
    paused.flush();
    EXPECT_TRUE(waitUntil([&] { return paused.answered || paused.closed; }, kSpeechModelLoadMs));
    EXPECT_TRUE(paused.answered) << paused.socket.closeReason().toStdString();
}
