#pragma once

#include <vector>

namespace tarrow {

// Mono 32-bit float samples at the device's own rate, as the capture hands them out.
struct CapturedBuffer
{
    double sampleRate = 0;
    std::vector<float> samples;
};

} // namespace tarrow
