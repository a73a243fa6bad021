#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarrow::standin {

// Decodes a whole Ogg Opus recording to 16 kHz mono 16-bit samples, handing them to `sink` piece
// by piece as they are decoded; stops after maxSeconds of audio. An empty string when the audio
// was decoded (to its end or to the limit), otherwise why not.
std::string decodeOggOpus(const std::uint8_t* bytes, std::size_t size, double maxSeconds,
                          const std::function<void(const std::int16_t*, std::size_t)>& sink);

} // namespace tarrow::standin
