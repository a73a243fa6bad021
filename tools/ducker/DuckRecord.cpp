/*
 * Keeps a small text file per running tool in a private runtime folder, listing each lowered
 * stream with its volume before and after, so a later start can restore them. write replaces a
 * file through a temporary and a rename, and read parses one back. stale and running sort the
 * folder's files by whether their process still runs as this same executable, and both skip the
 * caller's own file.
 */
#include "DuckRecord.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarrow::ducker::duckrecord {

namespace {
// Decimal values joined by commas, e.g. two channels at 65536 give "65536,65536".
std::string joinVolume(const pa_cvolume& v)
{
    std::string text;
    for (unsigned c = 0; c < v.channels; ++c)
        text += (c ? "," : "") + std::to_string(v.values[c]);
    return text;
}

// Stops at PA_CHANNELS_MAX items and succeeds only when the count matches the recorded one and the
// volume is valid; items that are not numbers read as 0.
bool splitVolume(const std::string& text, unsigned channels, pa_cvolume& v)
{
    std::istringstream in(text);
    std::string item;
    v.channels = 0;
    while (std::getline(in, item, ',') && v.channels < PA_CHANNELS_MAX)
        v.values[v.channels++] = pa_volume_t(std::strtoul(item.c_str(), nullptr, 10));
    return v.channels == channels && pa_cvolume_valid(&v);
}

// Digits only and non-empty, which also keeps "<pid>.tmp" files out of the folder scan.
bool isNumber(const char* name)
{
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}
} // namespace

std::string folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime && *runtime ? runtime : "/tmp/tarrow-ducker-" + std::to_string(getuid());
    // A failed mkdir is ignored because the folder may already exist; the lstat check below
    // decides.
    mkdir(base.c_str(), 0700);
    const std::string dir = base + "/tarrow-ducker";
    mkdir(dir.c_str(), 0700);
    // Only a real folder of our own (not a link or someone else's, e.g. in a shared /tmp).
    struct stat info
    {
    };
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return {};
    return dir;
}

std::string pathFor(pid_t pid)
{
    const std::string dir = folder();
    return dir.empty() ? std::string() : dir + "/" + std::to_string(pid);
}

bool write(const std::string& path, const std::vector<DuckEntry>& entries)
{
    if (path.empty()) return false;
    // Each line holds the stream, the channel count and both volumes, tab-separated, e.g. 42, 2,
    // 65536,65536 and 32768,32768; if writing fails, the temporary file is left behind.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const DuckEntry& e : entries)
            out << e.stream << '\t' << unsigned(e.original.channels) << '\t' << joinVolume(e.original) << '\t'
                << joinVolume(e.set) << '\n';
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<DuckEntry> read(const std::string& path)
{
    std::vector<DuckEntry> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        DuckEntry e;
        std::string stream, channels, original, set;
        // Short lines, non-numeric stream ids and volumes that do not fit their channel count are
        // skipped; an unreadable file gives an empty list.
        if (!std::getline(fields, stream, '\t') || !std::getline(fields, channels, '\t') ||
            !std::getline(fields, original, '\t') || !std::getline(fields, set, '\t'))
            continue;
        if (stream.empty() || !isNumber(stream.c_str())) continue;
        e.stream = std::uint32_t(std::strtoul(stream.c_str(), nullptr, 10));
        const unsigned n = unsigned(std::strtoul(channels.c_str(), nullptr, 10));
        if (splitVolume(original, n, e.original) && splitVolume(set, n, e.set)) entries.push_back(e);
    }
    return entries;
}

namespace {
std::string executableOf(const std::string& pid)
{
    char target[4096];
    // readlink does not end the text with a zero byte, so its returned length is used; the result
    // is empty when the link cannot be read.
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// A process of that id runs and, as far as can be told, is this tool (ids get reused).
bool toolRuns(const std::string& pid)
{
    // kill with signal 0 only probes whether the process exists, and EPERM still means it exists.
    // An unreadable executable counts as this tool, so doubt keeps a record out of stale.
    if (kill(pid_t(std::strtol(pid.c_str(), nullptr, 10)), 0) != 0 && errno != EPERM) return false;
    const std::string exe = executableOf(pid), self = executableOf("self");
    return exe.empty() || self.empty() || exe == self;
}

std::vector<std::string> others(pid_t self, bool alive)
{
    std::vector<std::string> paths;
    const std::string dir = folder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return paths;
    while (const dirent* entry = readdir(d)) {
        if (!isNumber(entry->d_name)) continue;
        const pid_t pid = pid_t(std::strtol(entry->d_name, nullptr, 10));
        if (pid == self) continue;
        if (toolRuns(entry->d_name) == alive) paths.push_back(dir + "/" + entry->d_name);
    }
    closedir(d);
    return paths;
}
} // namespace

std::vector<std::string> stale(pid_t self)
{
    return others(self, false);
}

std::vector<std::string> running(pid_t self)
{
    return others(self, true);
}

} // namespace tarrow::ducker::duckrecord
