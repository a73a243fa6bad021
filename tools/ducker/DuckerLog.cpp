/*
 * Formats every log line the same way on standard error: local time to the millisecond, the
 * program's base name, the process and thread ids, then the message.
 */
#include "DuckerLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace tarrow::ducker {

namespace {
// Stays "ducker" until setProgramName stores the base name of argv[0].
std::string g_name = "ducker";

void writeLine(const std::string& message)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03ld %s[%d:%ld] %s\n", stamp, long(now.tv_usec / 1000), g_name.c_str(),
                 int(getpid()), long(syscall(SYS_gettid)), message.c_str());
    std::fflush(stderr);
}
} // namespace

void setProgramName(const char* argv0)
{
    if (!argv0) return;
    const char* slash = std::strrchr(argv0, '/');
    g_name = slash ? slash + 1 : argv0;
}

void logLine(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Messages longer than 1023 characters are cut off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    writeLine(buffer);
}

void logDevices(const std::vector<std::int64_t>& devices)
{
    std::string text = "Devices: (";
    // An empty list logs "Devices: (" and ")" on two lines.
    for (std::size_t i = 0; i < devices.size(); ++i)
        text += "\n    " + std::to_string(devices[i]) + (i + 1 < devices.size() ? "," : "");
    text += "\n)";
    writeLine(text);
}

} // namespace tarrow::ducker
