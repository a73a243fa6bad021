#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

namespace tarrow {

// The voice-processing settings of one mono stream; the defaults are the recorder's.
struct AudioProcessingConfig
{
    int sampleRate = 24000;
    bool noiseSuppressionEnabled = false;
    int noiseSuppressionLevel = 3; // 0 (low) … 3 (very high)
    bool gainControllerEnabled = true;
    int fixedGainDb = 20;
};

// One WebRTC audio-processing instance for a mono stream, fed 10 ms blocks.
// The module on this system has no second-generation gain controller: its stand-in is the
// first-generation controller in fixed-digital mode with the limiter on, which gives the fixed gain on
// quiet input and limits loud input (about -6 dBFS RMS). Its experimental adaptive gain is switched off,
// because it is on by default and silently overrides the gain settings. Echo cancelling, the high-pass
// filter and voice detection stay off; noise suppression follows the config.
class TarrowAudioProcessor
{
public:
    // nullptr when the module cannot be set up for this config.
    static std::unique_ptr<TarrowAudioProcessor> create(const AudioProcessingConfig& config);
    ~TarrowAudioProcessor();
    TarrowAudioProcessor(const TarrowAudioProcessor&) = delete;
    TarrowAudioProcessor& operator=(const TarrowAudioProcessor&) = delete;

    // Samples per block: sampleRate / 100.
    std::size_t blockSize() const { return m_blockSize; }

    // Starts a new stream: clears the module's internal state (its delay line holds almost a block of
    // the previous audio) while keeping the settings. Returns the module's status.
    int reset();

    // Processes one block of blockSize() samples; returns the module's status (0 = success).
    // input and output may be the same memory.
    int processInt16(const int16_t* input, int16_t* output);
    int processFloat(const float* input, float* output);

private:
    TarrowAudioProcessor(std::unique_ptr<webrtc::AudioProcessing> apm, int sampleRate);

    std::unique_ptr<webrtc::AudioProcessing> m_apm;
    int m_sampleRate;
    std::size_t m_blockSize;
    std::vector<float> m_scratch;
};

} // namespace tarrow
