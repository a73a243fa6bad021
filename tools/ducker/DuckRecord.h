#pragma once

#include <pulse/volume.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarrow::ducker {

// One playback stream (sink input) this process lowered: its volume before, and the volume it set.
struct DuckEntry
{
    std::uint32_t stream = 0;
    pa_cvolume original{};
    pa_cvolume set{};
};

// The recovery record: a small file per running tool in $XDG_RUNTIME_DIR/tarrow-ducker/<pid>, so that
// a later start can put volumes back after this process was killed without a chance to do so.
namespace duckrecord {

std::string folder();
std::string pathFor(pid_t pid);
// Written through a temporary and a rename. False on failure.
bool write(const std::string& path, const std::vector<DuckEntry>& entries);
std::vector<DuckEntry> read(const std::string& path);
// Records left by processes that no longer run (never the one of self).
std::vector<std::string> stale(pid_t self);
// Records of other tools that still run (one may be putting its volumes back right now).
std::vector<std::string> running(pid_t self);

} // namespace duckrecord
} // namespace tarrow::ducker
