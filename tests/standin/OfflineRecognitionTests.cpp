// The offline backend's recogniser in process: how the decoder's words become sentences, real
// speech (festival's US English voice) through the decoder pool, and the recordings it reads.
#include "OggOpusAudio.h"
#include "Recognition.h"
#include "SpeechRecognizer.h"
#include "StreamingRecognition.h"
#include "TranscriptText.h"
#include "audio/processing/OpusRecorder.h"
#include "support/MissingTool.h"
#include "support/SpokenSentences.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <future>
#include <thread>

using namespace tarrow;
using namespace tarrow::standin;

namespace {

QString joined(const std::vector<TranscriptSegment>& sentences)
{
    QStringList texts;
    for (const auto& s : sentences)
        texts << QString::fromStdString(s.text);
    return texts.join(QLatin1Char(' '));
}

std::vector<TranscriptSegment> recognised(SpeechRecognizer& recognizer,
                                          const std::vector<std::int16_t>& audio)
{
    Recognition recognition(recognizer.lease());
    // As the stream hands it over: 512 samples at a time.
    for (std::size_t at = 0; at < audio.size(); at += 512)
        recognition.feed(audio.data() + at, std::min<std::size_t>(512, audio.size() - at));
    return sentencesOf(recognition.finish());
}

std::vector<std::int16_t> silence(double seconds)
{
    return std::vector<std::int16_t>(std::size_t(seconds * 16000), 0);
}

void append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

TEST(RecognisedText, WordsBecomeSentences)
{
    const auto w = [](const char* word, double start, double end) {
        return RecognisedWord{word, start, end};
    };
    struct Case
    {
        const char* name;
        std::vector<RecognisedWord> words;
        std::vector<std::string> sentences;
    };
    const std::vector<Case> cases = {
        {"silence and noise only",
         {w("<s>", 0, 0.4), w("<sil>", 0.4, 1), w("[NOISE]", 1, 1.2), w("</s>", 1.2, 2)},
         {}},
        {"fillers dropped, marks removed, capital and full stop",
         {w("<s>", 0, 0.3), w("the(2)", 0.3, 0.4), w("[NOISE]", 0.4, 0.5), w("report", 0.5, 0.9),
          w("is", 0.9, 1.0), w("ready", 1.0, 1.4), w("</s>", 1.4, 1.8)},
         {"The report is ready."}},
        {"I and its contractions, days and months",
         {w("yes", 0, 0.2), w("i'm", 0.2, 0.4), w("sure", 0.4, 0.6), w("i", 0.6, 0.7), w("said", 0.7, 0.9),
          w("friday", 0.9, 1.2), w("in", 1.2, 1.3), w("june", 1.3, 1.6), w("may", 1.6, 1.8)},
         {"Yes I'm sure I said Friday in June may."}},
        {"a long pause ends a sentence, a short one does not",
         {w("hello", 0, 0.5), w("there", 0.9, 1.2), w("<sil>", 1.2, 2.0), w("see", 2.0, 2.2),
          w("you", 2.2, 2.4)},
         {"Hello there.", "See you."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const auto& s : sentencesOf(c.words))
            texts.push_back(s.text);
        EXPECT_EQ(texts, c.sentences) << c.name;
    }
    const auto two = sentencesOf(cases[3].words);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0].start, 0);
    EXPECT_DOUBLE_EQ(two[0].end, 1.2);
    EXPECT_DOUBLE_EQ(two[1].start, 2.0);
    EXPECT_DOUBLE_EQ(two[1].end, 2.4);
}

class OfflineRecognition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::SpokenSentences::available())
            TARROW_MISSING_TOOL() << "needs festival with the cmu_us_slt_arctic_hts voice and sox";
    }
    std::vector<std::int16_t> said(const QString& text)
    {
        auto samples = spoken.samples(text);
        EXPECT_TRUE(samples) << text.toStdString();
        return samples.value_or(std::vector<std::int16_t>());
    }

    test::SpokenSentences spoken{QStringLiteral(TARROW_SPOKEN_DIR)};
    static inline SpeechRecognizer recognizer{SpeechRecognizer::defaultModelDir()};
};

// Two sentences with a long pause between them: two sentences, each where it was said.
TEST_F(OfflineRecognition, SentencesComeWithTheTimesTheyWereSaid)
{
    const QString first = test::dictatedSentences()[0], second = test::dictatedSentences()[1];
    std::vector<std::int16_t> audio = silence(1.0);
    const auto a = said(first), b = said(second);
    append(audio, a);
    const double firstEnd = audio.size() / 16000.0;
    append(audio, silence(1.5));
    const double secondStart = audio.size() / 16000.0;
    append(audio, b);
    const double secondEnd = audio.size() / 16000.0;
    append(audio, silence(0.5));

    // Heard on a decoder that has heard it before (a process's recognitions share a pool): what a
    // recording gives, its times included, does not depend on what the decoder heard earlier.
    SpeechRecognizer oneDecoder(SpeechRecognizer::defaultModelDir(), 1);
    recognised(oneDecoder, audio);
    const auto sentences = recognised(oneDecoder, audio);
    ASSERT_EQ(sentences.size(), 2u) << joined(sentences).toStdString();
    EXPECT_LE(
        test::wordErrors(test::wordsOf(first + QLatin1Char(' ') + second), test::wordsOf(joined(sentences))),
        2)
        << joined(sentences).toStdString();
    for (const auto& s : sentences) {
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(s.text.front()))) << s.text;
        EXPECT_EQ(s.text.back(), '.') << s.text;
    }
    // The voice leaves a little silence of its own around each sentence.
    EXPECT_NEAR(sentences[0].start, 1.0, 0.3);
    EXPECT_NEAR(sentences[0].end, firstEnd, 0.3);
    EXPECT_NEAR(sentences[1].start, secondStart, 0.3);
    EXPECT_NEAR(sentences[1].end, secondEnd, 0.3);
}

TEST_F(OfflineRecognition, SilenceAndHissHaveNoWords)
{
    std::vector<std::int16_t> hiss(16000 * 3);
    std::uint32_t seed = 7;
    for (auto& s : hiss) {
        seed = seed * 1664525u + 1013904223u;
        s = std::int16_t(int(seed >> 24) - 128); // about -48 dBFS
    }
    EXPECT_EQ(joined(recognised(recognizer, silence(3))), QString());
    EXPECT_EQ(joined(recognised(recognizer, hiss)), QString());
}

// Recognitions at once each have a decoder of their own: neither hears the other's words.
TEST_F(OfflineRecognition, RecognitionsAtOnceKeepTheirOwnWords)
{
    const QStringList sentences = {test::dictatedSentences()[2], test::dictatedSentences()[3],
                                   test::dictatedSentences()[5]};
    std::vector<std::vector<std::int16_t>> audio;
    for (const QString& s : sentences)
        audio.push_back(said(s));
    std::vector<std::future<QString>> heard;
    for (const auto& samples : audio)
        heard.push_back(
            std::async(std::launch::async, [&samples] { return joined(recognised(recognizer, samples)); }));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const QString text = heard[i].get();
        EXPECT_LE(test::wordErrors(test::wordsOf(sentences[int(i)]), test::wordsOf(text)), 1)
            << text.toStdString();
    }
}

TEST(SpeechRecognizerPool, APoolOfOneLendsItsDecoderInTurnAndAMissingModelIsSaid)
{
    SpeechRecognizer one(SpeechRecognizer::defaultModelDir(), 1);
    SpeechRecognizer::Lease first = one.lease();
    ASSERT_TRUE(first) << one.error();
    std::atomic<bool> cancelled{false};
    auto waiting = std::async(std::launch::async, [&] { return bool(one.lease(&cancelled)); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a second lease waits while the only decoder is out";
    cancelled = true;
    EXPECT_FALSE(waiting.get()) << "a cancelled wait gets no decoder";
    ps_decoder_s* decoder = first.decoder();
    first = {};
    SpeechRecognizer::Lease again = one.lease();
    EXPECT_EQ(again.decoder(), decoder) << "the decoder given back is lent again, not loaded anew";

    SpeechRecognizer missing(QStringLiteral("/nonexistent/model").toStdString());
    EXPECT_FALSE(missing.lease());
    EXPECT_NE(missing.error().find("/nonexistent/model/en-us"), std::string::npos) << missing.error();
}

// What the decoding thread of a stream hands back, and that it goes away cleanly mid-stream.
TEST_F(OfflineRecognition, AStreamedRecognitionAnswersItsFinishOnce)
{
    const QString text = test::dictatedSentences()[4];
    const auto samples = said(text);
    std::promise<std::optional<std::vector<RecognisedWord>>> words;
    {
        StreamingRecognition stream(recognizer);
        for (std::size_t at = 0; at < samples.size(); at += 512)
            stream.feed(std::vector<std::int16_t>(samples.begin() + std::ptrdiff_t(at),
                                                  samples.begin() +
                                                      std::ptrdiff_t(std::min(samples.size(), at + 512))));
        stream.finish([&](auto w) { words.set_value(std::move(w)); });
        stream.finish([](auto) { ADD_FAILURE() << "a second finish is ignored"; });
        stream.feed(silence(1));
        auto got = words.get_future().get();
        ASSERT_TRUE(got);
        EXPECT_LE(test::wordErrors(test::wordsOf(text), test::wordsOf(joined(sentencesOf(*got)))), 1);
    }
    {
        StreamingRecognition abandoned(recognizer);
        abandoned.feed(samples);
    } // ends without a finish: nothing is called, nothing hangs
}

// The application's recordings (its own Ogg Opus writer at 48 kHz) come out at 16 kHz, as long as
// they went in; what is no Ogg Opus is said to be so.
TEST_F(OfflineRecognition, RecordingsAreReadAt16kHz)
{
    const auto samples = said(test::dictatedSentences()[0]);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recording.opus"));
    OpusRecorder recorder(nullptr);
    ASSERT_TRUE(recorder.startRecording(path));
    for (std::size_t at = 0; at < samples.size(); at += 160) {
        AudioBuffer b;
        b.format = {48000, 1};
        for (std::size_t i = at; i < std::min(samples.size(), at + 160); ++i)
            for (int k = 0; k < 3; ++k)
                b.samples.push_back(samples[i] / 32768.0f);
        recorder.append(std::move(b));
    }
    ASSERT_TRUE(recorder.stopRecording().success);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    std::vector<std::int16_t> decoded;
    const auto sink = [&](const std::int16_t* s, std::size_t n) { decoded.insert(decoded.end(), s, s + n); };
    EXPECT_EQ(decodeOggOpus(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size()), 60, sink),
              "");
    EXPECT_NEAR(double(decoded.size()), double(samples.size()), 16000 * 0.05);
    EXPECT_LE(test::wordErrors(test::wordsOf(test::dictatedSentences()[0]),
                               test::wordsOf(joined(recognised(recognizer, decoded)))),
              1);

    decoded.clear();
    EXPECT_EQ(decodeOggOpus(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size()), 0.5, sink),
              "");
    EXPECT_NEAR(double(decoded.size()), 8000, 16000 * 0.15) << "decoding stops at the limit";

    const std::string junk = "OggS this is no recording";
    EXPECT_EQ(decodeOggOpus(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size(), 60, sink),
              "the audio is not Ogg Opus");
}
