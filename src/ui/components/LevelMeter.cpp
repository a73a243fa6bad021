/*
 * Peak level, capped at 1, times segments, truncated: a peak of 0.57 with ten segments gives 5; no
 * positive level gives 0.
 */
#include "ui/components/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace tarrow {

int activeLevelBarCount(const QList<float>& levels, int segments)
{
    float peak = 0.0f;
    for (float level : levels)
        if (!std::isnan(level)) peak = std::max(peak, level);
    if (peak <= 0.0f) return 0;
    return int(std::min(peak, 1.0f) * float(segments));
}

} // namespace tarrow
