/*
 * Builds and drives one WebRTC audio-processing module for a mono stream. create rejects unusable
 * rates, switches the experimental adaptive gain and noise suppression off, initialises every
 * stream to the same rate with one channel, and then applies the settings through configure. Any
 * failure logs and yields nullptr. After that, processFloat passes one block through the module,
 * and processInt16 first converts a 16-bit block to float in a scratch buffer.
 */
#include "audio/processing/TarrowAudioProcessor.h"

#include "audio/processing/AudioConverter.h"
#include "platform/foundation/Logger.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>

namespace tarrow {

namespace {
webrtc::NoiseSuppression::Level nsLevel(int level)
{
    // Levels outside 0…3 clamp to the nearest end, so -1 gives kLow and 7 gives kVeryHigh.
    switch (std::clamp(level, 0, 3)) {
    case 0:
        return webrtc::NoiseSuppression::kLow;
    case 1:
        return webrtc::NoiseSuppression::kModerate;
    case 2:
        return webrtc::NoiseSuppression::kHigh;
    default:
        return webrtc::NoiseSuppression::kVeryHigh;
    }
}

bool configure(webrtc::AudioProcessing& apm, const AudioProcessingConfig& config)
{
    // Each call runs only while every earlier one returned 0, so the first non-zero status skips
    // the rest and the result is false.
    bool ok = apm.high_pass_filter()->Enable(false) == 0;
    ok = ok && apm.echo_cancellation()->Enable(false) == 0;
    ok = ok && apm.echo_control_mobile()->Enable(false) == 0;
    ok = ok && apm.voice_detection()->Enable(false) == 0;
    ok = ok && apm.level_estimator()->Enable(false) == 0;
    ok = ok && apm.noise_suppression()->set_level(nsLevel(config.noiseSuppressionLevel)) == 0;
    ok = ok && apm.noise_suppression()->Enable(config.noiseSuppressionEnabled) == 0;
    auto* gain = apm.gain_control();
    ok = ok && gain->set_mode(webrtc::GainControl::kFixedDigital) == 0;
    ok = ok && gain->set_target_level_dbfs(3) == 0;
    ok = ok && gain->set_compression_gain_db(config.fixedGainDb) == 0;
    ok = ok && gain->enable_limiter(true) == 0;
    ok = ok && gain->Enable(config.gainControllerEnabled) == 0;
    return ok;
}
} // namespace

std::unique_ptr<TarrowAudioProcessor> TarrowAudioProcessor::create(const AudioProcessingConfig& config)
{
    // The module works in 10 ms chunks; it accepts 8, 16, 24 (internally split), 32 and 48 kHz.
    if (config.sampleRate < 8000 || config.sampleRate > 48000 || config.sampleRate % 100 != 0) {
        // Reached for rates below 8000, above 48000, or not a multiple of 100; 22050, for example,
        // would need a 10 ms block of 220.5 samples.
        tlog(QStringLiteral("Failed to initialize AudioProcessing"));
        return nullptr;
    }
    webrtc::Config moduleConfig;
    moduleConfig.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    moduleConfig.Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(false));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(moduleConfig));
    if (!apm) {
        tlog(QStringLiteral("Failed to initialize AudioProcessing"));
        return nullptr;
    }
    // One mono stream config at the configured rate serves all four streams of the processing
    // config, so every block processFloat passes matches the module's format.
    const webrtc::StreamConfig stream(config.sampleRate, 1);
    const webrtc::ProcessingConfig processing = {{stream, stream, stream, stream}};
    // configure runs only after Initialize has succeeded, and a failure of either gives the same
    // log line and nullptr.
    if (apm->Initialize(processing) != webrtc::AudioProcessing::kNoError || !configure(*apm, config)) {
        tlog(QStringLiteral("Failed to initialize AudioProcessing"));
        return nullptr;
    }
    tlog(QStringLiteral(
             "config: rate %1 Hz, noise suppression %2 (level %3), fixed digital gain %4 (%5 dB, limiter)")
             .arg(config.sampleRate)
             .arg(config.noiseSuppressionEnabled ? QStringLiteral("on") : QStringLiteral("off"))
             .arg(config.noiseSuppressionLevel)
             .arg(config.gainControllerEnabled ? QStringLiteral("on") : QStringLiteral("off"))
             .arg(config.fixedGainDb));
    // The constructor is private, so make_unique cannot reach it; the raw new is wrapped at once.
    return std::unique_ptr<TarrowAudioProcessor>(new TarrowAudioProcessor(std::move(apm), config.sampleRate));
}

// The block size is sampleRate / 100, for example 240 samples at 24000 Hz. The scratch vector
// holds one block for processInt16.
TarrowAudioProcessor::TarrowAudioProcessor(std::unique_ptr<webrtc::AudioProcessing> apm, int sampleRate)
    : m_apm(std::move(apm)), m_sampleRate(sampleRate), m_blockSize(std::size_t(sampleRate / 100)),
      m_scratch(m_blockSize)
{
}

TarrowAudioProcessor::~TarrowAudioProcessor() = default;

int TarrowAudioProcessor::reset()
{
    return m_apm->Initialize();
}

int TarrowAudioProcessor::processFloat(const float* input, float* output)
{
    // The module takes arrays of channel pointers; with one channel, each is a one-element array
    // around the caller's buffer.
    const webrtc::StreamConfig stream(m_sampleRate, 1);
    const float* src[] = {input};
    float* dst[] = {output};
    return m_apm->ProcessStream(src, stream, stream, dst);
}

int TarrowAudioProcessor::processInt16(const int16_t* input, int16_t* output)
{
    // The module's 16-bit interface refuses 24 kHz; go through its float interface.
    for (std::size_t i = 0; i < m_blockSize; ++i)
        m_scratch[i] = float(input[i]) / 32768.0f;
    // Processing in place on the scratch buffer is what lets input and output alias. For example,
    // a sample of 16384 enters as 0.5.
    const int status = processFloat(m_scratch.data(), m_scratch.data());
    for (std::size_t i = 0; i < m_blockSize; ++i)
        output[i] = AudioConverter::toInt16(m_scratch[i]);
    // The status is returned after the conversion back, so output is written from scratch whatever
    // the status.
    return status;
}

} // namespace tarrow
