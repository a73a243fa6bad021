#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarrow::ducker {

// The command line: "-volume <float> -devices <comma-separated-integers>", in any order, each option
// possibly repeated (a later -volume replaces, a later -devices appends).
struct DuckerArguments
{
    float level = 0.0f;
    std::vector<std::int64_t> devices;
};

struct ParseResult
{
    bool ok = false;
    DuckerArguments arguments;
    std::string error; // the line for standard error when !ok
};

ParseResult parseArguments(int argc, const char* const* argv);

// The leading decimal integer of an item (white space and a sign allowed; 0 without digits).
std::int64_t parseDeviceItem(const std::string& item);

// The level actually applied: within [0, 1], so the tool never raises a volume; NaN applies no change.
float appliedLevel(float level);

} // namespace tarrow::ducker
