// The offline recogniser's word error rate on a held-out set: voices and sentences the tests never
// use (flite's awb, rms and kal16, festival's kal_diphone, espeak-ng's US English), each sentence
// as the application would send it:
// - quiet: the speech alone, through the application's Ogg Opus writer and the backend's reader;
// - noise: white noise mixed in at 20 dB and at 10 dB signal-to-noise;
// - loud: through the application's 20 dB gain and limiter (peaks held near -1.3 dBFS);
// - 8 kHz: a narrow-band (headset) source, resampled to 16 kHz by the application's converter.
// Prints the word error rate per voice and condition, overall, and the real-time factor of the
// decoding on this thread. A voice whose synthesiser is missing is skipped (and said).
//   build/bin/tarrow_speech_accuracy_bench [decoder option value ...]
//   e.g. tarrow_speech_accuracy_bench -beam 1e-60 -maxhmmpf 30000   (to compare settings)
#include "OggOpusAudio.h"
#include "Recognition.h"
#include "SpeechRecognizer.h"
#include "TranscriptText.h"
#include "audio/processing/AudioConverter.h"
#include "audio/processing/OpusRecorder.h"
#include "audio/processing/TarrowAudioProcessor.h"
#include "platform/foundation/Logger.h"
#include "support/OggOpusRecording.h"
#include "support/SpokenSentences.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>

using namespace tarrow;

namespace {

const QStringList kSentences = {
    QStringLiteral("I need to pick up some groceries on the way home."),
    QStringLiteral("The meeting has been moved to next week."),
    QStringLiteral("Could you send me a copy of the contract?"),
    QStringLiteral("My flight leaves early in the morning."),
    QStringLiteral("Let me know if you have any questions."),
    QStringLiteral("We should finish the budget before the end of the month."),
    QStringLiteral("The children are playing in the garden."),
    QStringLiteral("Please remind me to call my sister tonight."),
    QStringLiteral("The new office is close to the train station."),
    QStringLiteral("I think the first draft looks very good."),
};

struct Voice
{
    const char* name;
    const char* program;   // flite, text2wave or espeak-ng
    QStringList arguments; // before the output file
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A WAV file's samples at 16 kHz mono (sox converts; repeatably: its dither would otherwise be
// random, and the word errors of a resampled voice would change from run to run).
std::vector<std::int16_t> samplesOf(const QString& wav, const QString& dir, int rate = 16000)
{
    const QString raw = dir + QStringLiteral("/converted.raw");
    if (QProcess::execute(QStringLiteral("sox"),
                          {QStringLiteral("-R"), wav, QStringLiteral("-r"), QString::number(rate),
                           QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                           QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                           raw}) != 0)
        return {};
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    std::vector<std::int16_t> out(std::size_t(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

std::vector<std::int16_t> say(const Voice& voice, const QString& text, const QString& dir, int rate = 16000)
{
    const QString wav = dir + QStringLiteral("/said.wav");
    QFile::remove(wav);
    QProcess tts;
    QStringList args = voice.arguments;
    if (QString::fromLatin1(voice.program) == QStringLiteral("flite"))
        args << QStringLiteral("-t") << text << QStringLiteral("-o") << wav;
    else if (QString::fromLatin1(voice.program) == QStringLiteral("espeak-ng"))
        args << QStringLiteral("-w") << wav << text;
    else
        args << QStringLiteral("-o") << wav;
    tts.start(QString::fromLatin1(voice.program), args);
    if (QString::fromLatin1(voice.program) == QStringLiteral("text2wave")) tts.write(text.toUtf8() + '\n');
    tts.closeWriteChannel();
    if (!tts.waitForFinished(60000) || tts.exitCode() != 0) return {};
    return samplesOf(wav, dir, rate);
}

std::vector<std::int16_t> padded(std::vector<std::int16_t> speech)
{
    std::vector<std::int16_t> out(8000, 0);
    out.insert(out.end(), speech.begin(), speech.end());
    out.insert(out.end(), 8000, 0);
    return out;
}

double rms(const std::vector<std::int16_t>& s)
{
    double sum = 0;
    for (std::int16_t v : s)
        sum += double(v) * v;
    return std::sqrt(sum / double(std::max<std::size_t>(1, s.size())));
}

// White noise at `snrDb` below the speech's level (measured over the speech, not the padding).
std::vector<std::int16_t> withNoise(const std::vector<std::int16_t>& speech, double snrDb, unsigned seed)
{
    const double level = rms(speech) / std::pow(10.0, snrDb / 20);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, level);
    std::vector<std::int16_t> out = padded(speech);
    const std::size_t from = 8000;
    std::vector<std::int16_t> mixed(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        (void)from;
        mixed[i] = std::int16_t(std::clamp(double(out[i]) + noise(random), -32768.0, 32767.0));
    }
    return mixed;
}

// Through the application's voice processing: the fixed 20 dB gain with its limiter.
std::vector<std::int16_t> loud(const std::vector<std::int16_t>& audio)
{
    AudioProcessingConfig config;
    config.sampleRate = 16000;
    auto processor = TarrowAudioProcessor::create(config);
    if (!processor) return {};
    std::vector<std::int16_t> out(audio.size() / processor->blockSize() * processor->blockSize());
    for (std::size_t at = 0; at < out.size(); at += processor->blockSize())
        processor->processInt16(audio.data() + at, out.data() + at);
    return out;
}

// An 8 kHz source as the application hears it: resampled to 16 kHz by its converter.
std::vector<std::int16_t> upsampled(const std::vector<std::int16_t>& narrow)
{
    AudioConverter converter(16000);
    AudioBuffer buffer;
    buffer.format = {8000, 1};
    for (std::int16_t v : narrow)
        buffer.samples.push_back(float(v) / 32768.0f);
    const auto pcm = converter.convert(buffer);
    return pcm ? pcm->samples : std::vector<std::int16_t>();
}

// Through the application's Ogg Opus writer and the backend's reader, as a recording is sent.
std::vector<std::int16_t> throughOpus(const std::vector<std::int16_t>& audio, const QString& dir)
{
    const QString path = dir + QStringLiteral("/sent.opus");
    QFile::remove(path);
    const QByteArray bytes = tarrow::test::oggOpusRecording(audio, path);
    if (bytes.isEmpty()) return {};
    std::vector<std::int16_t> out;
    standin::decodeOggOpus(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()), 120,
                           [&](const std::int16_t* s, std::size_t n) { out.insert(out.end(), s, s + n); });
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Logger::shared().setSink([](const QString&) {}); // the converters' and processors' log lines
    std::vector<std::string> settings;
    for (int i = 1; i < argc; ++i)
        settings.emplace_back(argv[i]);
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        std::fprintf(stderr, "needs sox\n");
        return 1;
    }
    const std::vector<Voice> voices = {
        {"flite awb (Scottish male)", "flite", {QStringLiteral("-voice"), QStringLiteral("awb")}},
        {"flite rms (US male)", "flite", {QStringLiteral("-voice"), QStringLiteral("rms")}},
        {"flite kal16 (US male)", "flite", {QStringLiteral("-voice"), QStringLiteral("kal16")}},
        {"festival kal_diphone",
         "text2wave",
         {QStringLiteral("-eval"), QStringLiteral("(voice_kal_diphone)")}},
        {"espeak-ng en-us (formant)", "espeak-ng", {QStringLiteral("-v"), QStringLiteral("en-us")}},
    };
    const char* conditions[] = {"quiet", "noise 20 dB", "noise 10 dB", "loud, limited", "8 kHz"};
    QTemporaryDir dir;
    standin::SpeechRecognizer recognizer(standin::SpeechRecognizer::defaultModelDir(), 1, settings);
    recognizer.warmUp();

    std::map<std::string, std::pair<int, int>> byCondition; // errors, words
    int allErrors = 0, allWords = 0;
    double cpu = 0, audioSeconds = 0;
    std::printf("%-28s", "voice");
    for (const char* c : conditions)
        std::printf("%16s", c);
    std::printf("\n");
    for (const Voice& voice : voices) {
        if (const char* only = std::getenv("TARROW_BENCH_VOICES"); only && !std::strstr(voice.name, only))
            continue;
        if (QStandardPaths::findExecutable(QString::fromLatin1(voice.program)).isEmpty()) {
            std::printf("%-28s skipped: %s is missing\n", voice.name, voice.program);
            continue;
        }
        std::printf("%-28s", voice.name);
        std::vector<std::string> worst;
        for (const char* condition : conditions) {
            if (const char* only = std::getenv("TARROW_BENCH_CONDITIONS");
                only && !std::strstr(only, condition)) {
                std::printf("%16s", "-");
                continue;
            }
            int errors = 0, words = 0;
            unsigned seed = 1;
            for (const QString& sentence : kSentences) {
                std::vector<std::int16_t> audio;
                const std::string c = condition;
                if (c == "8 kHz") {
                    audio = padded(upsampled(say(voice, sentence, dir.path(), 8000)));
                } else {
                    const auto speech = say(voice, sentence, dir.path());
                    if (c == "quiet") audio = padded(speech);
                    if (c == "noise 20 dB") audio = withNoise(speech, 20, seed++);
                    if (c == "noise 10 dB") audio = withNoise(speech, 10, seed++);
                    if (c == "loud, limited") audio = loud(padded(speech));
                }
                audio = throughOpus(audio, dir.path());
                const double before = threadCpuSeconds();
                standin::Recognition recognition(recognizer.lease());
                for (std::size_t at = 0; at < audio.size(); at += 512)
                    recognition.feed(audio.data() + at, std::min<std::size_t>(512, audio.size() - at));
                const auto sentences = standin::sentencesOf(recognition.finish());
                cpu += threadCpuSeconds() - before;
                audioSeconds += double(audio.size()) / 16000;
                QString heard;
                for (const auto& s : sentences)
                    heard += QString::fromStdString(s.text) + QLatin1Char(' ');
                const QStringList said = test::wordsOf(sentence);
                const int e = test::wordErrors(said, test::wordsOf(heard));
                errors += e;
                words += int(said.size());
                if (e > 2) worst.push_back(std::string(condition) + ": " + heard.toStdString());
            }
            std::printf("%15.1f%%", 100.0 * errors / std::max(1, words));
            std::fflush(stdout);
            byCondition[condition].first += errors;
            byCondition[condition].second += words;
            allErrors += errors;
            allWords += words;
        }
        std::printf("\n");
        for (const std::string& w : worst)
            std::printf("    %s\n", w.c_str());
    }
    std::printf("%-28s", "all voices");
    for (const char* c : conditions)
        std::printf("%15.1f%%", 100.0 * byCondition[c].first / std::max(1, byCondition[c].second));
    std::printf("\nword error rate overall: %.1f %% (%d of %d words)\n",
                100.0 * allErrors / std::max(1, allWords), allErrors, allWords);
    std::printf("real-time factor (decoding on this thread): %.3f over %.0f s of audio\n",
                cpu / std::max(1e-9, audioSeconds), audioSeconds);
    return 0;
}
