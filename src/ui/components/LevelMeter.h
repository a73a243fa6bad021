#pragma once

#include <QList>

namespace tarrow {

// How many of a ten-segment meter's bars light up for a list of levels: only the largest level
// counts; levels that are not numbers are ignored.
int activeLevelBarCount(const QList<float>& levels, int segments = 10);

} // namespace tarrow
