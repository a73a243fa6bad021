#pragma once

#include <cstdint>
#include <vector>

namespace tarrow::ducker {

// Progress lines on standard error with a time stamp and the process name and ids, printf-style.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The device list as an array description: "(\n    73,\n    81\n)".
void logDevices(const std::vector<std::int64_t>& devices);

void setProgramName(const char* argv0);

} // namespace tarrow::ducker
