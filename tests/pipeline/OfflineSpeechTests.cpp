// The offline backend transcribes real speech (festival's US English voice) through the
// application's own upload and streaming clients, as the application's embedded backend runs and
// as tests ask for it: word errors over a set of dictated sentences, the text's form, silence,
// another language and audio that is no recording.
#include "SpeechStandin.h"
#include "audio/processing/OpusRecorder.h"
#include "pipeline/ASR.h"
#include "pipeline/PipelineError.h"
#include "pipeline/WhisperStreamer.h"
#include "platform/foundation/Clock.h"
#include "support/MissingTool.h"
#include "support/SpokenSentences.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

    // The samples as the application records them: its own Ogg Opus writer.
    QString recording(const std::vector<std::int16_t>& samples)
    {
        const QString path = dir.filePath(QStringLiteral("recording_%1.opus").arg(++recordings));
        OpusRecorder recorder(nullptr);
        if (!recorder.startRecording(path)) return {};
        for (std::size_t at = 0; at < samples.size(); at += 480)
            recorder.append(bufferOf(samples, at, 480));
        return recorder.stopRecording().success ? path : QString();
    }

    QString uploaded(const std::vector<std::int16_t>& samples)
    {
        const QString path = recording(samples);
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
