// Ogg Opus to the recogniser's format with libopusfile and the application's own resampler.
#include "OggOpusAudio.h"

#include "audio/processing/AudioConverter.h"

#include <opusfile.h>

#include <memory>

namespace tarrow::standin {

std::string decodeOggOpus(const std::uint8_t* bytes, std::size_t size, double maxSeconds,
                          const std::function<void(const std::int16_t*, std::size_t)>& sink)
{
    int error = 0;
    std::unique_ptr<OggOpusFile, decltype(&op_free)> file(op_open_memory(bytes, size, &error), &op_free);
    if (!file) return "the audio is not Ogg Opus";
    AudioConverter converter(16000);
    // Opus always decodes at 48 kHz; 120 ms of eight channels is the most one read gives.
    constexpr int kRate = 48000;
    std::vector<float> decoded(kRate / 1000 * 120 * 8);
    const long long limit = static_cast<long long>(maxSeconds * kRate);
    long long frames = 0;
    bool any = false;
    while (frames < limit) {
        int link = -1;
        const int n = op_read_float(file.get(), decoded.data(), int(decoded.size()), &link);
        if (n == OP_HOLE) continue; // a gap in the stream: what follows still plays
        if (n < 0) return any ? std::string() : "the Ogg Opus audio cannot be decoded";
        if (n == 0) break;
        any = true;
        frames += n;
        const int channels = op_channel_count(file.get(), link);
        AudioBuffer buffer;
        buffer.format = {kRate, channels};
        buffer.samples.assign(decoded.begin(), decoded.begin() + std::ptrdiff_t(n) * channels);
        if (const auto pcm = converter.convert(buffer); pcm && !pcm->samples.empty())
            sink(pcm->samples.data(), pcm->samples.size());
    }
    return {};
}

} // namespace tarrow::standin
