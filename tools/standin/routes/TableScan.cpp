/*
 * Reads a table's row texts and always releases the caller's lock: in memory after reading, with a
 * snapshot before reading.
 */
#include "TableScan.h"

namespace tarrow::standin {

std::vector<StoredText> TableScan::texts(Standin& s, std::unique_lock<FairMutex>& lock,
                                         const std::string& table)
{
    auto snapshot = s.store.snapshot();
    if (!snapshot) {
        std::vector<StoredText> out = s.store.rowTexts(table);
        lock.unlock();
        return out;
    }
    lock.unlock();
    return snapshot->rowTexts(table);
}

} // namespace tarrow::standin
