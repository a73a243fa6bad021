/*
 * Lowers the playback streams on a chosen set of sinks and puts them back. addSink fills the sink
 * set; duckStreams and onEvent both pass each stream through duck, which notes every stream's sink
 * in m_seen, skips streams off the sinks, already lowered, not writable or of the spared process,
 * and keeps an entry only after the server accepted the new volume. userVolume picks the original
 * to give back, preferring a peer's original when the stream still holds that peer's set volume.
 * restore resets, newest first, only streams still at the set volume that no peer holds.
 */
#include "StreamDucker.h"

#include "DuckerLog.h"

#include <pulse/error.h>

#include <algorithm>

namespace tarrow::ducker {

int StreamDucker::addSink(PulseConnection& pulse, std::uint32_t index)
{
    // Without a server this returns the connection's error if any, else connection refused.
    if (!pulse.connected()) return pulse.lastError() ? pulse.lastError() : PA_ERR_CONNECTIONREFUSED;
    if (!pulse.sinkByIndex(index)) return pulse.lastError() ? pulse.lastError() : PA_ERR_NOENTITY;
    m_sinks.insert(index);
    return 0;
}

bool StreamDucker::isOurs(std::uint32_t stream) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DuckEntry& e) { return e.stream == stream; });
}

pa_cvolume StreamDucker::userVolume(const StreamInfo& stream, const std::vector<DuckEntry>& peers) const
{
    // First choice: a peer lowered this very stream and it still has that peer's set volume, so
    // the peer's original is the user's.
    for (const DuckEntry& peer : peers)
        if (peer.stream == stream.index && pa_cvolume_equal(&peer.set, &stream.volume)) return peer.original;
    // A session manager that keeps each application's last volume (WirePlumber, PulseAudio's
    // stream-restore) starts the application's next stream at the volume its other stream was
    // lowered to: that lowered volume is not the user's.
    for (const std::vector<DuckEntry>* lowered : {&m_entries, &peers})
        for (const DuckEntry& other : *lowered)
            if (other.stream != stream.index && pa_cvolume_equal(&other.set, &stream.volume))
                return other.original;
    // Otherwise the present volume is taken as the user's.
    return stream.volume;
}

int StreamDucker::duck(PulseConnection& pulse, const StreamInfo& stream, const std::vector<DuckEntry>& peers)
{
    // Recorded before any skip, so onEvent can later tell whether a stream moved between sinks.
    m_seen[stream.index] = stream.sink;
    if (!m_sinks.count(stream.sink) || isOurs(stream.index) || !stream.volumeWritable) return 0;
    // A spared pid of 0 spares nothing, since streams that report no pid carry 0 too.
    if (m_spared > 0 && stream.pid == m_spared) return 0;
    DuckEntry entry{stream.index, userVolume(stream, peers), {}};
    pa_sw_cvolume_multiply_scalar(&entry.set, &entry.original, pa_sw_volume_from_linear(double(m_level)));
    // Never above where it is now, whatever the rounding of the volume scale.
    for (unsigned c = 0; c < entry.set.channels; ++c)
        entry.set.values[c] = std::min(entry.set.values[c], stream.volume.values[c]);
    if (const int status = pulse.setStreamVolume(stream.index, entry.set); status != 0) {
        // A stream that ended meanwhile is no failure.
        return pulse.stream(stream.index) ? status : 0;
    }
    m_entries.push_back(entry);
    return 0;
}

int StreamDucker::duckStreams(PulseConnection& pulse, const std::vector<DuckEntry>& peers)
{
    // Every stream is tried even after a failure; only the first error is returned.
    int first = 0;
    for (const StreamInfo& stream : pulse.streams())
        if (const int status = duck(pulse, stream, peers); status != 0 && first == 0) first = status;
    return first;
}

bool StreamDucker::onEvent(PulseConnection& pulse, const StreamEvent& event,
                           const std::vector<DuckEntry>& peers)
{
    // Events for a stream already lowered are ignored, so it is never lowered twice.
    if (isOurs(event.index)) return false;
    const auto seen = m_seen.find(event.index);
    // A change to a stream already judged matters only when it moved onto one of the sinks.
    const auto stream = pulse.stream(event.index);
    if (!stream) return false;
    // Example: a stream seen on sink 3 that changes while still on 3, or moves to sink 5 outside
    // the set, only updates m_seen; a move onto a set sink falls through to duck.
    if (!event.isNew && seen != m_seen.end() &&
        (seen->second == stream->sink || !m_sinks.count(stream->sink))) {
        seen->second = stream->sink;
        return false;
    }
    // Whether an entry was added is read from the size, since duck also returns 0 for streams it
    // skipped.
    const std::size_t before = m_entries.size();
    if (const int status = duck(pulse, *stream, peers); status != 0)
        logLine("Lowering stream %u failed: %s", unsigned(event.index), pa_strerror(status));
    return m_entries.size() != before;
}

void StreamDucker::restore(PulseConnection& pulse, const std::vector<DuckEntry>& entries,
                           const std::vector<DuckEntry>& heldByOthers)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto current = pulse.stream(it->stream);
        if (!current || !pa_cvolume_equal(&current->volume, &it->set)) continue;
        const bool held = std::any_of(heldByOthers.begin(), heldByOthers.end(), [&](const DuckEntry& other) {
            return other.stream == it->stream && pa_cvolume_equal(&other.set, &current->volume);
        });
        if (held) continue;
        if (const int status = pulse.setStreamVolume(it->stream, it->original); status != 0)
            logLine("Restoring stream %u failed: %s", unsigned(it->stream), pa_strerror(status));
    }
}

} // namespace tarrow::ducker
