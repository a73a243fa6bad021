#include "TableScan.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace tarrow::standin {

std::vector<StoredText> TableScan::texts(Standin& s, const std::string& table)
{
    std::vector<StoredText> out;
    for (long long after = 0;;) {
        std::vector<StoredText> part;
        {
            std::lock_guard lock(s.mutex);
            part = s.store.rowTextsAfter(table, after, kPartBytes);
        }
        if (part.empty()) return out;
        after = part.back().rid;
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
}

} // namespace tarrow::standin
