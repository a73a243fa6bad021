// A two-minute dictation offline: the whole dictation road (sim keyboard and microphone, the real
// recorder, clients, styler and result stage) against the offline backend's own recogniser, with
// the settings a new user has when the program runs its offline backend, and with fast
// transcription switched off. Virtual time follows real time after the release, since the
// recogniser works in real time.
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
