/*
 * Formats counts: below 1000 as is, else floored to tenths of thousands, e.g. 1999 gives "1.9k".
 */
#include "ui/components/CompactCountText.h"

#include <cmath>

namespace tarrow {

QString compactCountText(qint64 count)
{
    if (count < 1000) return QString::number(count);
    const double thousands = std::floor(double(count) / 1000.0 * 10.0) / 10.0;
    return QString::asprintf("%.1fk", thousands);
}

} // namespace tarrow
