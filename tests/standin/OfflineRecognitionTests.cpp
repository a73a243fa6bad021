// The offline backend's recogniser in process: how the decoder's words become sentences, real
// speech (festival's US English voice) through the decoder pool, and the recordings it reads.
#include "OggOpusAudio.h"
#include "Recognition.h"
#include "SpectralChange.h"
#include "SpeechRecognizer.h"
#include "StreamingRecognition.h"
#include "TranscriptText.h"
#include "audio/processing/AudioConverter.h"
#include "audio/processing/OpusRecorder.h"
#include "support/HeldSounds.h"
#include "support/MachineLoad.h"
#include "support/MissingTool.h"
#include "support/OggOpusRecording.h"
#include "support/SpokenSentences.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sphinxbase/err.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <random>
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

// 16 kHz audio through an 8 kHz source (a headset), brought back to 16 kHz by the application's
// converter.
std::vector<std::int16_t> throughNarrowBand(const std::vector<std::int16_t>& audio)
{
    const auto convert = [](const std::vector<std::int16_t>& in, int from, int to) {
        AudioConverter converter(to);
        AudioBuffer buffer;
        buffer.format = {from, 1};
        for (std::int16_t v : in)
            buffer.samples.push_back(float(v) / 32768.0f);
        const auto pcm = converter.convert(buffer);
        return pcm ? pcm->samples : std::vector<std::int16_t>();
    };
    return convert(convert(audio, 16000, 8000), 8000, 16000);
}

// The samples as the application records them: its capture processing (the 20 dB gain and
// limiter, unless `processed` is false) and its Ogg Opus writer; the file's bytes.
QByteArray recordingOf(const std::vector<std::int16_t>& samples, bool processed = true)
{
    QTemporaryDir dir;
    return test::oggOpusRecording(samples, dir.filePath(QStringLiteral("recording.opus")),
                                  processed ? OpusRecorder::makeDefaultProcessor() : nullptr);
}

// A recording's 16 kHz samples, as the upload reads them.
std::vector<std::int16_t> samplesOf(const QByteArray& recording)
{
    std::vector<std::int16_t> out;
    decodeOggOpus(reinterpret_cast<const std::uint8_t*>(recording.constData()), std::size_t(recording.size()),
                  60, [&](const std::int16_t* s, std::size_t n) { out.insert(out.end(), s, s + n); });
    return out;
}

// A recording as the upload recognises it: fed as its Opus decoder hands the samples over.
std::vector<TranscriptSegment> uploaded(SpeechRecognizer& recognizer, const QByteArray& recording)
{
    Recognition recognition(recognizer.lease());
    decodeOggOpus(reinterpret_cast<const std::uint8_t*>(recording.constData()), std::size_t(recording.size()),
                  60, [&](const std::int16_t* s, std::size_t n) { recognition.feed(s, n); });
    return sentencesOf(recognition.finish());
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
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    EXPECT_FALSE(one.lease(nullptr, soon)) << "a wait with a deadline gives up at it";
    EXPECT_GE(std::chrono::steady_clock::now(), soon);
    EXPECT_EQ(one.error(), "") << "a wait that gave up is no broken model";
    ps_decoder_s* decoder = first.decoder();
    first = {};
    SpeechRecognizer::Lease again = one.lease();
    EXPECT_EQ(again.decoder(), decoder) << "the decoder given back is lent again, not loaded anew";

    SpeechRecognizer missing(QStringLiteral("/nonexistent/model").toStdString());
    EXPECT_FALSE(missing.lease());
    EXPECT_NE(missing.error().find("/nonexistent/model/en-us"), std::string::npos) << missing.error();
}

// An upload asks the pool in short slices, to see between them whether its client is still there.
// With the only decoder out and room for another, the grace for one coming back counts from its
// first slice, and a slice past it loads another (each slice waited the whole grace anew, past its
// own deadline, so none ever loaded one and the upload was refused).
TEST(SpeechRecognizerPool, ARequestAskingInShortSlicesLoadsAnotherDecoderWhileThePoolHasRoom)
{
    SpeechRecognizer pool(SpeechRecognizer::defaultModelDir(), 2);
    const SpeechRecognizer::Lease held = pool.lease();
    ASSERT_TRUE(held) << pool.error();
    const auto began = std::chrono::steady_clock::now();
    SpeechRecognizer::Lease another;
    while (!another && std::chrono::steady_clock::now() - began < std::chrono::seconds(60))
        another =
            pool.lease(nullptr, std::chrono::steady_clock::now() + std::chrono::milliseconds(500), began);
    ASSERT_TRUE(another) << pool.error();
    EXPECT_NE(another.decoder(), held.decoder());
    EXPECT_EQ(pool.loadsBegun(), 2);
}

// Whether the calling thread may raise a priority, or leaves it with an ordinary user's say over
// priorities: it may lower one, never raise one.
bool priorityPrivilege(bool drop = false)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    auto& effective = data[CAP_SYS_NICE / 32].effective;
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    if (!drop) return (effective & bit) != 0;
    effective &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The warm-up loads the first decoder at the lowest priority. A request that comes meanwhile waits
// for that load (it once loaded a second decoder of its own beside it) and has it carried on at
// its own priority: the loading thread is raised where the system allows it (shown on a machine
// with two busy threads a core), and otherwise the request carries on the load itself from the
// end of the current step (which the busy threads would stretch to minutes).
TEST(SpeechRecognizerPool, ARequestDuringTheWarmUpWaitsForItsLoadAndHurriesIt)
{
    for (const bool mayRaise : {true, false}) {
        SCOPED_TRACE(mayRaise ? "the request may raise a priority" : "the request may not raise a priority");
        if (mayRaise && !priorityPrivilege()) {
            std::printf("this process may not raise a priority: the raise is not shown\n");
            continue;
        }
        SpeechRecognizer pool(SpeechRecognizer::defaultModelDir());
        test::MachineLoad busy(mayRaise, 2);
        int niceAfter = 0;
        std::thread warmUp([&pool, &niceAfter] {
            pool.warmUp();
            niceAfter = ::getpriority(PRIO_PROCESS, 0);
        });
        const auto began = std::chrono::steady_clock::now();
        while (!pool.loading() && std::chrono::steady_clock::now() - began < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(pool.loading()) << "the warm-up did not begin";
        auto leased = std::async(std::launch::async, [&pool, mayRaise] {
            if (!mayRaise && !priorityPrivilege(true)) return false;
            return bool(pool.lease());
        });
        EXPECT_TRUE(leased.get()) << pool.error();
        warmUp.join();
        EXPECT_EQ(pool.loadsBegun(), 1) << "the request loaded a decoder of its own beside the warm-up's";
        EXPECT_EQ(niceAfter, mayRaise ? ::getpriority(PRIO_PROCESS, 0) : 19)
            << "the loading thread is raised where it may be";
    }
}

// The library logs to one stream for the whole process, from every decoder at once (loading,
// decoding). Loading another decoder must not swap that stream: the old one would be closed under a
// decoder writing to it, which crashed recognitions that loaded their decoders at the same time.
TEST(SpeechRecognizerPool, LoadingADecoderLeavesTheLogOtherDecodersWriteTo)
{
    SpeechRecognizer first(SpeechRecognizer::defaultModelDir(), 1),
        second(SpeechRecognizer::defaultModelDir(), 1);
    const SpeechRecognizer::Lease one = first.lease();
    ASSERT_TRUE(one) << first.error();
    FILE* const writtenTo = err_get_logfp();
    const SpeechRecognizer::Lease another = second.lease();
    ASSERT_TRUE(another) << second.error();
    EXPECT_EQ(err_get_logfp(), writtenTo);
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

// A stream takes audio within its bounds only: what would pass the undecoded audio's bound or the
// stream's length is refused, and the stream still answers for what it took.
TEST_F(OfflineRecognition, AStreamTakesAudioWithinItsBoundsOnly)
{
    StreamingRecognition stream(recognizer, 16000, 48000);
    EXPECT_EQ(stream.feed(silence(1.0)), StreamingRecognition::Fed::taken);
    EXPECT_EQ(stream.feed(std::vector<std::int16_t>(16001, 0)), StreamingRecognition::Fed::backlogged);
    EXPECT_EQ(stream.feed(std::vector<std::int16_t>(32001, 0)), StreamingRecognition::Fed::tooLong)
        << "the length counts what was taken, decoded or not";
    std::promise<bool> answered;
    stream.finish([&](auto words) { answered.set_value(words.has_value()); });
    EXPECT_TRUE(answered.get_future().get());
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

// How the decoder's words are written: numbers, amounts, percentages, clock times, dates and
// years as figures, a question mark where a sentence opens as a question does.
TEST(RecognisedText, NumbersTimesDatesAndQuestionsAreWrittenAsPeopleWriteThem)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"it costs fifty thousand dollars", "It costs $50,000."},
        {"five dollars and twenty five cents please", "$5.25 please."},
        {"meet me at three thirty", "Meet me at 3:30."},
        {"the train leaves at ten oh five p m", "The train leaves at 10:05 p.m."},
        {"we start at seven o'clock", "We start at 7 o'clock."},
        {"the rate is twenty five percent", "The rate is 25 %."},
        {"growth was two point five percent", "Growth was 2.5 %."},
        {"we met on march fifth twenty twenty six", "We met on March 5, 2026."},
        {"she was born in nineteen ninety nine", "She was born in 1999."},
        {"there were twenty one people and one hundred and five chairs",
         "There were 21 people and 105 chairs."},
        {"one million two hundred thousand", "1,200,000."},
        {"the twenty first century", "The 21st century."},
        {"i have two kids", "I have two kids."},
        {"i may go in may", "I may go in may."},
        {"can you call me back later", "Can you call me back later?"},
        {"what time is it", "What time is it?"},
        {"how much is it", "How much is it?"},
        {"is the report ready", "Is the report ready?"},
        {"when i get home i will call", "When I get home I will call."},
        {"what i mean is this", "What I mean is this."},
        {"do it now", "Do it now."},
    };
    for (const auto& [said, written] : cases) {
        std::vector<RecognisedWord> words;
        double at = 0;
        for (const QString& w : QString::fromStdString(said).split(QLatin1Char(' '))) {
            words.push_back({w.toStdString(), at, at + 0.3});
            at += 0.3;
        }
        const auto sentences = sentencesOf(words);
        ASSERT_EQ(sentences.size(), 1u) << said;
        EXPECT_EQ(sentences[0].text, written) << said;
    }
}

// The user's own terms (the styler's hint) come back spelled and cased as the user wrote them.
TEST(RecognisedText, TheUsersTermsAreSpelledAsTheUserWroteThem)
{
    const std::vector<std::string> terms = {"GitHub", "Alice Smith", "TarrowMac", "alice@example.com", "x"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"I pushed it to git hub today.", "I pushed it to GitHub today."},
        {"Ask alice smith about github, please.", "Ask Alice Smith about GitHub, please."},
        {"The tarrow mac app.", "The TarrowMac app."},
        {"Git hub? Yes.", "GitHub? Yes."},
        {"Git, hub and x are apart.", "Git, hub and x are apart."},
        {"Nothing to change here.", "Nothing to change here."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(withTerms(text, terms), expected) << text;
    EXPECT_EQ(withTerms("no terms at all", {}), "no terms at all");
}

namespace {
// Three seconds of steady and musical sounds, none of them speech, at 16 kHz.
std::vector<std::pair<std::string, std::vector<std::int16_t>>> notSpeech()
{
    constexpr int rate = 16000;
    const auto seconds = [](double s) { return std::size_t(s * rate); };
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> out;
    std::uint32_t seed = 11;
    const auto white = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(std::int32_t(seed)) / 2147483648.0; // -1 .. 1
    };
    const auto toPcm = [](const std::vector<double>& x, double peakDb) {
        double peak = 1e-9;
        for (double v : x)
            peak = std::max(peak, std::fabs(v));
        const double scale = 32767 * std::pow(10, peakDb / 20) / peak;
        std::vector<std::int16_t> pcm;
        for (double v : x)
            pcm.push_back(std::int16_t(std::lround(v * scale)));
        return pcm;
    };
    std::vector<double> x(seconds(3));
    for (auto& v : x)
        v = white();
    out.emplace_back("faint white noise", toPcm(x, -36));
    out.emplace_back("loud white noise", toPcm(x, -12));
    double b0 = 0, b1 = 0, b2 = 0, brown = 0;
    std::vector<double> pink(x.size()), red(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) { // a fan's hiss and rumble
        b0 = 0.99765 * b0 + x[i] * 0.0990460;
        b1 = 0.96300 * b1 + x[i] * 0.2965164;
        b2 = 0.57000 * b2 + x[i] * 1.0526913;
        pink[i] = b0 + b1 + b2 + x[i] * 0.1848;
        brown = 0.995 * brown + x[i];
        red[i] = brown;
    }
    out.emplace_back("pink hiss", toPcm(pink, -20));
    out.emplace_back("brown rumble", toPcm(red, -15));
    const auto tone = [&](std::vector<double> frequencies, double length, double gap) {
        std::vector<double> y;
        for (double f : frequencies) {
            for (std::size_t i = 0; i < seconds(length); ++i)
                y.push_back(std::sin(2 * M_PI * f * double(i) / rate));
            y.insert(y.end(), seconds(gap), 0.0);
        }
        return y;
    };
    out.emplace_back("two tones", toPcm(tone({440, 660}, 1.5, 0), -10));
    out.emplace_back("beeps", toPcm(tone({600, 600, 600, 600}, 0.4, 0.35), -10));
    std::vector<double> chord(seconds(3));
    for (std::size_t i = 0; i < chord.size(); ++i)
        for (double f : {261.63, 329.63, 392.0})
            chord[i] += std::sin(2 * M_PI * f * double(i) / rate);
    out.emplace_back("a chord", toPcm(chord, -10));
    std::vector<double> music; // plucked notes: harmonics that die away, four a second
    for (double f :
         {261.63, 329.63, 392.0, 523.25, 440.0, 349.23, 293.66, 392.0, 261.63, 329.63, 392.0, 523.25}) {
        for (std::size_t i = 0; i < seconds(0.25); ++i) {
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin(2 * M_PI * f * h * double(i) / rate) / h;
            music.push_back(v * std::exp(-double(i) / (0.08 * rate)));
        }
    }
    out.emplace_back("plucked notes", toPcm(music, -6));
    out.emplace_back("silence", std::vector<std::int16_t>(seconds(3), 0));
    return out;
}
} // namespace

// Noise, hiss, tones, a chord, music and silence give no words, alone or after a moment of
// silence; a quiet sentence (peaks near -30 dBFS, as a distant speaker before the application's gain)
// and one in hiss still do.
TEST_F(OfflineRecognition, SoundsThatAreNoSpeechGiveNoWordsButQuietSpeechDoes)
{
    for (const auto& [name, sound] : notSpeech()) {
        EXPECT_EQ(joined(recognised(recognizer, sound)), QString()) << name;
        std::vector<std::int16_t> padded = silence(0.5);
        append(padded, sound);
        append(padded, silence(0.5));
        EXPECT_EQ(joined(recognised(recognizer, padded)), QString()) << name << ", with silence around";
    }

    const QString sentence = test::dictatedSentences()[1];
    std::vector<std::int16_t> quiet = silence(0.5);
    for (std::int16_t s : said(sentence))
        quiet.push_back(std::int16_t(std::lround(s / 10.0))); // peaks near -30 dBFS
    append(quiet, silence(0.5));
    const QString heardQuiet = joined(recognised(recognizer, quiet));
    EXPECT_LE(test::wordErrors(test::wordsOf(sentence), test::wordsOf(heardQuiet)), 1)
        << heardQuiet.toStdString();

    std::vector<std::int16_t> inHiss = quiet;
    const auto hiss = notSpeech()[2].second; // pink, at a level about 20 dB under the quiet speech
    for (std::size_t i = 0; i < inHiss.size(); ++i)
        inHiss[i] = std::int16_t(std::clamp(int(inHiss[i]) + hiss[i % hiss.size()] / 100, -32768, 32767));
    const QString heardInHiss = joined(recognised(recognizer, inHiss));
    EXPECT_LE(test::wordErrors(test::wordsOf(sentence), test::wordsOf(heardInHiss)), 2)
        << heardInHiss.toStdString();
}

// Speech in steady white noise 20 dB under it (a fan, a noisy room): the decoder's model knows
// clean speech only, so without the noise taken out first it loses more than half of the words.
TEST_F(OfflineRecognition, SpeechInNoiseKeepsMostOfItsWords)
{
    int errors = 0, words = 0;
    QString heard;
    std::mt19937 random(7);
    for (const QString& sentence : test::dictatedSentences()) {
        std::vector<std::int16_t> audio = silence(0.5);
        append(audio, said(sentence));
        append(audio, silence(0.5));
        double power = 0;
        for (std::int16_t s : audio)
            power += double(s) * s;
        // 20 dB under the level of the whole recording, pauses included.
        std::normal_distribution<double> noise(0,
                                               std::sqrt(power / double(audio.size())) / std::pow(10.0, 1.0));
        for (std::int16_t& s : audio)
            s = std::int16_t(std::clamp(double(s) + noise(random), -32768.0, 32767.0));
        const QString text = joined(recognised(recognizer, audio));
        errors += test::wordErrors(test::wordsOf(sentence), test::wordsOf(text));
        words += int(test::wordsOf(sentence).size());
        heard += text + QStringLiteral(" / ");
    }
    EXPECT_LE(errors * 4, words) << errors << " of " << words << " words wrong: " << heard.toStdString();
}

// Which sources are narrow-band is told from their sound: not from silence, and wide-band noise
// or speech never is.
TEST_F(OfflineRecognition, ANarrowBandSourceIsToldFromItsSound)
{
    std::vector<std::int16_t> speech = silence(0.3);
    append(speech, said(test::dictatedSentences()[1]));
    append(speech, said(test::dictatedSentences()[3]));
    std::vector<std::int16_t> hiss(16000 * 2);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 2000);
    for (auto& s : hiss)
        s = std::int16_t(noise(random));
    const struct
    {
        const char* name;
        std::vector<std::int16_t> audio;
        std::optional<bool> narrow;
    } cases[] = {{"silence", silence(2), std::nullopt},
                 {"wide-band speech", speech, false},
                 {"wide-band noise", hiss, false},
                 {"speech from an 8 kHz source", throughNarrowBand(speech), true},
                 {"noise from an 8 kHz source", throughNarrowBand(hiss), true}};
    for (const auto& c : cases) {
        SpectralChange analysis;
        analysis.feed(c.audio.data(), c.audio.size());
        EXPECT_EQ(analysis.narrowBand(), c.narrow) << c.name;
    }
    EXPECT_EQ(SpectralChange().narrowBand(true), false) << "with nothing heard, decided now: wide-band";
}

// A headset's 8 kHz source: the model knows wide-band speech only, and the empty upper band cost
// more than half of the words of held-out voices.
TEST_F(OfflineRecognition, SpeechFromANarrowBandSourceKeepsMostOfItsWords)
{
    int errors = 0, words = 0;
    QString heard;
    for (const QString& sentence : test::dictatedSentences()) {
        std::vector<std::int16_t> audio = silence(0.5);
        append(audio, said(sentence));
        append(audio, silence(0.5));
        const QString text = joined(recognised(recognizer, throughNarrowBand(audio)));
        errors += test::wordErrors(test::wordsOf(sentence), test::wordsOf(text));
        words += int(test::wordsOf(sentence).size());
        heard += text + QStringLiteral(" / ");
    }
    EXPECT_LE(errors * 5, words * 2) << errors << " of " << words << " words wrong: " << heard.toStdString();
}

// The upload and the stream are two roads to one verdict. Holds over sounds that are no speech, as
// the application records them (its gain lifts breathing from 0.008 to 0.06 RMS), give no words on
// either; a quiet sentence comes through both. The same samples give the same words however they
// are cut into pieces (a stream's 512 samples, the Opus decoder's 20 ms).
TEST_F(OfflineRecognition, BothRoadsGiveOneVerdictOnTheApplicationsRecordings)
{
    for (const auto& [name, sound] : test::HeldSounds::all()) {
        std::vector<std::int16_t> held = silence(0.3);
        append(held, sound);
        append(held, silence(0.3));
        const QByteArray recording = recordingOf(held);
        ASSERT_FALSE(recording.isEmpty()) << name;
        EXPECT_EQ(joined(uploaded(recognizer, recording)).toStdString(), "") << name << ", uploaded";
        EXPECT_EQ(joined(recognised(recognizer, held)).toStdString(), "") << name << ", streamed";
        EXPECT_EQ(joined(recognised(recognizer, samplesOf(recording))).toStdString(), "")
            << name << ", the recording streamed";
    }

    const QString sentence = test::dictatedSentences()[2];
    std::vector<std::int16_t> quiet = silence(0.5);
    for (std::int16_t s : said(sentence))
        quiet.push_back(std::int16_t(std::lround(s / 10.0))); // peaks near -30 dBFS
    append(quiet, silence(0.5));
    const QByteArray recording = recordingOf(quiet);
    const QString upload = joined(uploaded(recognizer, recording));
    const QString stream = joined(recognised(recognizer, quiet));
    // Comes through: most of its words, not an exact count (on two busy cores the upload once got
    // two words wrong where it usually gets none; accuracy is the bench's to judge).
    const int words = int(test::wordsOf(sentence).size());
    EXPECT_LE(test::wordErrors(test::wordsOf(sentence), test::wordsOf(upload)) * 5, words * 2)
        << upload.toStdString();
    EXPECT_LE(test::wordErrors(test::wordsOf(sentence), test::wordsOf(stream)) * 5, words * 2)
        << stream.toStdString();
    EXPECT_EQ(joined(recognised(recognizer, samplesOf(recording))).toStdString(), upload.toStdString())
        << "the recording's samples give the same words whatever their pieces";
}

// Digits read one by one, slowly, as people read out a phone number or a code (voices the bench
// keeps for itself, at 0.65 of their pace, a pause after each digit), and a lone word said slowly:
// a word a second is under syllable rates, and a slow word's spectrum moves less than a quick
// one's, so both roads once gave nothing. Most digits come through both (the decoder's language
// model writes a digit alone as "to" or "for" as readily, and that is its accuracy, not the verdict).
TEST_F(OfflineRecognition, DigitsReadSlowlyOneByOneComeThroughBothRoads)
{
    using test::SpokenSentences;
    const struct
    {
        SpokenSentences::Voice voice;
        QString digits;
    } cases[] = {
        {SpokenSentences::festival(QStringLiteral("kal_diphone"), 0.65),
         QStringLiteral("Four. Seven. Two. Nine.")},
        {SpokenSentences::festival(QStringLiteral("kal_diphone"), 0.65), QStringLiteral("Four.")},
        {SpokenSentences::flite(QStringLiteral("kal16"), 0.65), QStringLiteral("Three. Eight. Five. One.")},
        {SpokenSentences::flite(QStringLiteral("rms"), 0.65), QStringLiteral("Four.")},
    };
    // A digit heard as the word that sounds the same counts.
    const auto asDigits = [](QStringList words) {
        for (QString& w : words) {
            if (w == QStringLiteral("to") || w == QStringLiteral("too")) w = QStringLiteral("two");
            if (w == QStringLiteral("for")) w = QStringLiteral("four");
            if (w == QStringLiteral("won")) w = QStringLiteral("one");
            if (w == QStringLiteral("ate")) w = QStringLiteral("eight");
        }
        return words;
    };
    for (const auto& c : cases) {
        if (!SpokenSentences::available(c.voice)) {
            TARROW_MISSING_TOOL() << "needs " << c.voice.program.toStdString() << "'s "
                                  << c.voice.name.toStdString() << " voice";
        }
        SpokenSentences slowly(QStringLiteral(TARROW_SPOKEN_DIR), c.voice);
        const auto speech = slowly.samples(c.digits);
        ASSERT_TRUE(speech) << c.digits.toStdString();
        std::vector<std::int16_t> audio = silence(0.5);
        for (std::int16_t s : *speech)
            audio.push_back(std::int16_t(std::lround(s / 3.0))); // peaks near -10 dBFS
        append(audio, silence(0.5));
        const QStringList said = test::wordsOf(c.digits);
        const QString name = c.voice.name + QLatin1Char(' ') + c.digits;
        for (const auto& [road, heard] :
             {std::pair{"streamed", joined(recognised(recognizer, audio))},
              std::pair{"uploaded", joined(uploaded(recognizer, recordingOf(audio)))}}) {
            // Digits missed: the words said that are not among those heard, in their order.
            const QStringList words = asDigits(test::wordsOf(heard));
            int missed = 0;
            qsizetype at = 0;
            for (const QString& digit : said) {
                const qsizetype found = words.indexOf(digit, at);
                if (found < 0)
                    ++missed;
                else
                    at = found + 1;
            }
            EXPECT_LE(missed * 4, said.size())
                << name.toStdString() << ", " << road << ": " << heard.toStdString();
        }
    }
}

// "Tarrow" is no English word: the decoder is taught it, so a command opens with the wake phrase
// rather than "hey tara" or "hey arrow", and the name is written as a name.
TEST_F(OfflineRecognition, TheWakePhraseIsHeard)
{
    for (const QString& command : {QStringLiteral("Hey Tarrow, what is the weather like today?"),
                                   QStringLiteral("Hey Tarrow, write an email to my boss.")}) {
        std::vector<std::int16_t> audio = silence(0.5);
        append(audio, said(command));
        append(audio, silence(0.5));
        const QString heard = joined(recognised(recognizer, audio));
        EXPECT_TRUE(heard.startsWith(QStringLiteral("Hey Tarrow"))) << heard.toStdString();
    }
}

// Where an utterance ends, and so its words, depends on the audio alone, not on the sizes it came
// in: a stream's 512 samples, the Opus decoder's 320, a slow client's odd ones (identical short
// audio was "No." by upload and "No huh." by stream).
TEST_F(OfflineRecognition, TheSameAudioGivesTheSameWordsInPiecesOfAnySize)
{
    std::vector<std::vector<std::int16_t>> recordings;
    for (const QString& text :
         {QStringLiteral("No."), QStringLiteral("Yes, please do it now."), test::dictatedSentences()[4]}) {
        std::vector<std::int16_t> audio = silence(0.3);
        append(audio, said(text));
        append(audio, silence(0.6));
        append(audio, said(text));
        append(audio, silence(0.3));
        recordings.push_back(audio);
        recordings.push_back(samplesOf(recordingOf(audio)));
    }
    const auto inPieces = [this](const std::vector<std::int16_t>& audio, std::size_t piece) {
        Recognition recognition(recognizer.lease());
        for (std::size_t at = 0; at < audio.size(); at += piece)
            recognition.feed(audio.data() + at, std::min(piece, audio.size() - at));
        QStringList words;
        for (const RecognisedWord& w : recognition.finish())
            words << QStringLiteral("%1@%2").arg(QString::fromStdString(w.word)).arg(w.start);
        return words.join(QLatin1Char(' ')).toStdString();
    };
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const std::string streamed = inPieces(recordings[i], 512);
        for (const std::size_t piece : {std::size_t(320), std::size_t(1123), std::size_t(16000)})
            EXPECT_EQ(inPieces(recordings[i], piece), streamed)
                << "recording " << i << ", pieces of " << piece;
    }
}
