/*
 * Lowers a sink to a fraction of its user volume and later puts it back. duck reads the sink,
 * picks the volume to return to (its own earlier entry, else a peer's original when the sink still
 * shows that peer's set volume, else the current one), scales it by level, caps each channel at
 * the current value and keeps the entry only once the server accepted it. restore walks a list of
 * entries and resets only sinks whose volume still equals the one set.
 */
#include "SinkDucker.h"

#include "DuckerLog.h"

#include <pulse/error.h>

#include <algorithm>

namespace tarrow::ducker {

int SinkDucker::duck(PulseConnection& pulse, std::uint32_t index, float level,
                     const std::vector<DuckEntry>& peers)
{
    const auto sink = pulse.sinkByIndex(index);
    // A failed lookup returns the connection's own error when it has one, else no such entity.
    if (!sink) return pulse.lastError() ? pulse.lastError() : PA_ERR_NOENTITY;
    auto known = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const DuckEntry& e) { return e.sink == sink->name; });
    // Ducking a known sink again keeps its first original, so calls never compound: a sink at 100%
    // ducked twice at level 0.5 counts from 100% both times and stays at 50%.
    DuckEntry entry{sink->name, known != m_entries.end() ? known->original : sink->volume, {}};
    if (known == m_entries.end())
        for (const DuckEntry& peer : peers)
            if (peer.sink == sink->name && pa_cvolume_equal(&peer.set, &sink->volume))
                entry.original = peer.original;
    pa_sw_cvolume_multiply_scalar(&entry.set, &entry.original, pa_sw_volume_from_linear(double(level)));
    // Never above where it is now, whatever the rounding of the volume scale.
    for (unsigned c = 0; c < entry.set.channels; ++c)
        entry.set.values[c] = std::min(entry.set.values[c], sink->volume.values[c]);
    // The entry is stored only after the server took the volume, so a failed set leaves nothing to
    // restore.
    if (const int status = pulse.setSinkVolume(entry.sink, entry.set); status != 0) return status;
    if (known != m_entries.end())
        *known = entry;
    else
        m_entries.push_back(entry);
    return 0;
}

void SinkDucker::restore(PulseConnection& pulse, const std::vector<DuckEntry>& entries)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto current = pulse.sinkByName(it->sink);
        if (!current || !pa_cvolume_equal(&current->volume, &it->set)) continue;
        if (const int status = pulse.setSinkVolume(it->sink, it->original); status != 0)
            logLine("Restoring %s failed: %s", it->sink.c_str(), pa_strerror(status));
    }
}

} // namespace tarrow::ducker
