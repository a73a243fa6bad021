#pragma once

#include "DuckRecord.h"
#include "PulseConnection.h"

#include <cstdint>
#include <vector>

namespace tarrow::ducker {

// Lowers sinks to a fraction of their volume and puts them back. A volume the user changed after it
// was lowered is left alone.
class SinkDucker
{
public:
    // Lowers the sink with this index to level (already within [0, 1]) times its volume.
    // Returns 0 or a PA_ERR_* code. A sink listed twice is lowered once. A sink that still has the
    // volume another running tool set counts from that tool's original, so that our restore does not
    // make its lowered volume permanent.
    int duck(PulseConnection& pulse, std::uint32_t index, float level,
             const std::vector<DuckEntry>& peers = {});

    const std::vector<DuckEntry>& entries() const { return m_entries; }

    // Restores every entry whose sink still has the volume that was set, newest first.
    static void restore(PulseConnection& pulse, const std::vector<DuckEntry>& entries);

private:
    std::vector<DuckEntry> m_entries;
};

} // namespace tarrow::ducker
