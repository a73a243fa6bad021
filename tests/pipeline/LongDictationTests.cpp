// Dictations offline: the whole dictation road (sim keyboard and microphone, the real recorder,
// clients, styler and result stage) against the offline backend's own recogniser, with the settings
// a new user has when the program runs its offline backend, and with fast transcription switched
// off: a two-minute dictation, and a spoken "Hey Tarrow" command. Virtual time follows real time
// after the release, since the recogniser works in real time.
#include "DictationFixture.h"
#include "support/MissingTool.h"
#include "support/SpokenSentences.h"

#include <QElapsedTimer>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class LongDictation : public DictationTest, public ::testing::WithParamInterface<bool>
{
protected:
    LongDictation()
    {
        standin.setExtraArguments({QStringLiteral("--recognize")});
        // What the program sets when it runs its own offline backend.
        embeddedBackend = true;
        Preferences::setFastTranscriptionDefault(true);
    }
    ~LongDictation() override { Preferences::setFastTranscriptionDefault(false); }

    void SetUp() override
    {
        if (!SpokenSentences::available())
            TARROW_MISSING_TOOL() << "needs festival with the cmu_us_slt_arctic_hts voice and sox";
        DictationTest::SetUp();
        if (HasFatalFailure()) return;
        // Recognised, not scripted; the styler tidies the words it is given.
        speech->script(Json::object());
        standin.clearFaults();
    }

    // The dictated sentences, each with a pause after it, over and over until two minutes are said.
    std::vector<float> twoMinutesOfSpeech()
    {
        std::vector<float> out;
        while (out.size() < 16000u * 120) {
            for (const QString& sentence : dictatedSentences()) {
                const auto samples = spoken.samples(sentence);
                EXPECT_TRUE(samples) << sentence.toStdString();
                if (!samples) return {};
                for (std::int16_t s : *samples)
                    out.push_back(s / 32768.0f);
                out.insert(out.end(), 16000 * 7 / 10, 0.0f);
                said += sentence + QLatin1Char(' ');
            }
        }
        return out;
    }

    // Until the dictation has ended and its text is pasted, moving virtual time with real time.
    bool settleInRealTime(int timeoutMs)
    {
        QElapsedTimer real;
        real.start();
        qint64 advanced = 0;
        return waitUntil(
            [&] {
                clock.advance(real.elapsed() - advanced);
                advanced = real.elapsed();
                return pipeline->status() == TranscriptionStatus::Kind::completed &&
                       !pipeline->isProcessing() && !paste->restorePending() && !field.text.isEmpty();
            },
            timeoutMs);
    }

    SpokenSentences spoken{QStringLiteral(TARROW_SPOKEN_DIR)};
    QString said;
};

} // namespace

// The default (the stream) and fast transcription off (the upload, with a bound that fits the
// recording): both paste the two minutes.
TEST_P(LongDictation, TwoMinutesArePasted)
{
    const bool streamed = GetParam();
    if (!streamed) preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = false; });
    ASSERT_EQ(preferences->preferences().fastTranscriptionEnabled, streamed);
    const std::vector<float> speechSamples = twoMinutesOfSpeech();
    ASSERT_FALSE(speechSamples.empty());
    SimSignal voice;
    voice.samples = std::make_shared<const std::vector<float>>(speechSamples);
    sim.setSignal(mic, voice);

    hold(Fn, qint64(speechSamples.size()) * 1000 / 16000);
    // The recogniser may need the length of the recording again on a loaded machine.
    ASSERT_TRUE(settleInRealTime(kSpeechModelLoadMs))
        << "status " << pipeline->status().description().toStdString();

    EXPECT_TRUE(log.contains(streamed ? QStringLiteral("using whisper") : QStringLiteral("using opus")));
    EXPECT_FALSE(log.contains(QStringLiteral("WhisperStream flush timed out")));
    EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
    const auto expected = wordsOf(said), heard = wordsOf(field.text);
    const double errors = double(wordErrors(expected, heard)) / double(expected.size());
    EXPECT_LE(errors, 0.3) << heard.size() << " words pasted for " << expected.size() << " said";
    std::printf("%s: %d words said, %d pasted, %.0f %% word errors\n", streamed ? "stream" : "upload",
                int(expected.size()), int(heard.size()), errors * 100);
}

INSTANTIATE_TEST_SUITE_P(Offline, LongDictation, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Streamed" : "Uploaded"; });

namespace {

class OfflineWakePhrase : public LongDictation
{
};

} // namespace

// A spoken command reaches the assistant's road, by the stream and by the upload; offline the
// assistant is refused (as the offline backend refuses it), so its toast says why and nothing is
// pasted, never the command as text.
TEST_P(OfflineWakePhrase, ASpokenCommandEndsOnTheAssistantsOfflineToastAndPastesNothing)
{
    const bool streamed = GetParam();
    if (!streamed) preferences->update([](Preferences& p) { p.fastTranscriptionEnabled = false; });
    preferences->update([](Preferences& p) { p.ocrEnabled = true; }); // the assistant switch
    StandinProcess::Fault refused = fault(QStringLiteral("/llm/autopilot"), "POST", 501);
    refused.body = Json{{"error", "Tarrow Assistant needs the hosted service: there is no language model on "
                                  "this computer. Dictate without \"Hey Tarrow\" to type what you say."}};
    standin.setFault(refused);
    const auto command = spoken.samples(QStringLiteral("Hey Tarrow, what is the weather like today?"));
    ASSERT_TRUE(command);
    std::vector<float> samples(16000 / 2, 0.0f);
    for (std::int16_t s : *command)
        samples.push_back(s / 32768.0f);
    samples.insert(samples.end(), 16000 / 2, 0.0f);
    SimSignal voice;
    voice.samples = std::make_shared<const std::vector<float>>(samples);
    sim.setSignal(mic, voice);

    hold(Fn, qint64(samples.size()) * 1000 / 16000);
    QElapsedTimer real;
    real.start();
    qint64 advanced = 0;
    const bool refusedShown = waitUntil(
        [&] {
            clock.advance(real.elapsed() - advanced);
            advanced = real.elapsed();
            return toastTitled(QStringLiteral("Tarrow Assistant unavailable")).has_value() &&
                   !pipeline->isProcessing() && !paste->restorePending();
        },
        120000);
    ASSERT_TRUE(refusedShown) << toastTitles().join(", ").toStdString();
    EXPECT_EQ(requestCount("/llm/autopilot"), 1);
    EXPECT_EQ(requestCount("/llm/normal"), 0);
    EXPECT_TRUE(field.text.isEmpty()) << field.text.toStdString();
    EXPECT_TRUE(log.contains(streamed ? QStringLiteral("using whisper") : QStringLiteral("using opus")));
}

INSTANTIATE_TEST_SUITE_P(Offline, OfflineWakePhrase, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Streamed" : "Uploaded"; });
