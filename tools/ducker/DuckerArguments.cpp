/*
 * Turns the ducker command line into a level and a device list, or into the one error line to
 * print. Options are read in a single pass, and the level and device checks run only after it.
 */
#include "DuckerArguments.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarrow::ducker {

std::int64_t parseDeviceItem(const std::string& item)
{
    return std::strtoll(item.c_str(), nullptr, 10);
}

float appliedLevel(float level)
{
    // NaN maps to 1, which leaves volumes as they are; anything else is clamped, e.g. -0.5 gives 0
    // and 1.5 gives 1.
    if (std::isnan(level)) return 1.0f;
    return level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
}

namespace {
void appendDevices(const char* list, std::vector<std::int64_t>& devices)
{
    std::string text(list);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // With no comma left, comma - start is huge and substr takes the rest: "73,81" gives 73
        // and 81, and "73," adds a trailing 0 from the empty item.
        devices.push_back(parseDeviceItem(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}
} // namespace

ParseResult parseArguments(int argc, const char* const* argv)
{
    ParseResult result;
    // Fewer than four arguments after the program name cannot hold both options with their values.
    if (argc < 5) {
        result.error = std::string("Usage: ") + (argc > 0 ? argv[0] : "ducker") +
                       " -volume <float> -devices <comma-separated-integers>";
        return result;
    }
    DuckerArguments& args = result.arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-volume") == 0) {
            if (i + 1 >= argc) {
                result.error = "Error: -volume requires a float value";
                return result;
            }
            args.level = float(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "-devices") == 0) {
            if (i + 1 >= argc) {
                result.error = "Error: -devices requires a comma-separated list of integers";
                return result;
            }
            appendDevices(argv[++i], args.devices);
        }
    }
    // 0 is a valid level only when written as "0" in the usual place.
    if (args.level == 0.0f && std::strcmp(argv[2], "0") != 0) {
        result.error = "Error: Invalid or missing -volume option";
        return result;
    }
    if (args.devices.empty()) {
        result.error = "Error: Invalid or missing -devices option";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace tarrow::ducker
