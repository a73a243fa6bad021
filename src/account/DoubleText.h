#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <cmath>

namespace tarrow {

// A double as our log lines print it: whole values keep one decimal ("2.0", "754.0"), others are
// the shortest text that reads back ("0.5", "754.25").
inline QString doubleText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::fromStdString(json::formatDouble(value));
}

} // namespace tarrow
