#pragma once

#include <QString>

namespace tarrow {

// A short display text for a count: plain below 1000, else thousands cut to one decimal ("1.2k").
QString compactCountText(qint64 count);

} // namespace tarrow
