#pragma once

#include "DuckRecord.h"
#include "PulseConnection.h"

#include <cstdint>
#include <map>
#include <set>
#include <sys/types.h>
#include <vector>

namespace tarrow::ducker {

// Lowers the playback streams on a set of sinks to a fraction of their volume and puts them back.
// The streams of one process (the application that started the tool: its own sounds must stay
// audible) are left alone. A volume the user changed after it was lowered is the user's.
class StreamDucker
{
public:
    // level is already within [0, 1].
    StreamDucker(float level, pid_t spared) : m_level(level), m_spared(spared) {}

    // Adds the sink with this index; returns 0 or a PA_ERR_* code (no such sink, no server).
    int addSink(PulseConnection& pulse, std::uint32_t index);

    // Lowers every stream now playing on the sinks. A stream that still has the volume another
    // running tool set counts from that tool's original, so that neither restore makes a lowered
    // volume permanent. Returns 0 or the first PA_ERR_* code met.
    int duckStreams(PulseConnection& pulse, const std::vector<DuckEntry>& peers = {});
    // Follows a stream event: a new stream on the sinks, or one moved onto them, is lowered.
    // Returns whether the entries changed.
    bool onEvent(PulseConnection& pulse, const StreamEvent& event, const std::vector<DuckEntry>& peers = {});

    const std::vector<DuckEntry>& entries() const { return m_entries; }

    // Restores every entry whose stream still exists and still has the volume that was set, newest
    // first. Streams that a running tool in `heldByOthers` lowered to that same volume are left to
    // that tool, which restores them to the original when it stops.
    static void restore(PulseConnection& pulse, const std::vector<DuckEntry>& entries,
                        const std::vector<DuckEntry>& heldByOthers = {});

private:
    int duck(PulseConnection& pulse, const StreamInfo& stream, const std::vector<DuckEntry>& peers);
    // The volume to give the stream back when the tool stops.
    pa_cvolume userVolume(const StreamInfo& stream, const std::vector<DuckEntry>& peers) const;
    bool isOurs(std::uint32_t stream) const;

    float m_level;
    pid_t m_spared;
    std::set<std::uint32_t> m_sinks;
    std::map<std::uint32_t, std::uint32_t> m_seen; // stream -> the sink it last played on
    std::vector<DuckEntry> m_entries;
};

} // namespace tarrow::ducker
