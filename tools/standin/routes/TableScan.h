#pragma once

#include "Standin.h"

#include <mutex>
#include <string>
#include <vector>

namespace tarrow::standin {

// A table's rows as they were at one moment. With a file they are read on a snapshot of the store
// (a connection of its own) without the state's lock: a large table holds up no other request
// while it is read, and no write made meanwhile shows in part. In memory no second connection sees
// the store, so they are read under the lock, in one go.
class TableScan
{
public:
    // Every stored row's text, in write order, as at the moment of the call. The lock is held on
    // entry and given back by the time it returns.
    static std::vector<StoredText> texts(Standin& s, std::unique_lock<FairMutex>& lock,
                                         const std::string& table);
};

} // namespace tarrow::standin
