#pragma once

#include "Standin.h"

#include <string>
#include <vector>

namespace tarrow::standin {

// A table's rows read a part at a time, the state's lock taken for each part only: a large table
// holds up no other request while it is read. A row written meanwhile may be seen as it was or as
// it is (Store::rowsVersion tells whether any was).
class TableScan
{
public:
    static constexpr std::size_t kPartBytes = 64 * 1024;

    // Every stored row's text, in write order. Called without the lock.
    static std::vector<StoredText> texts(Standin& s, const std::string& table);
};

} // namespace tarrow::standin
