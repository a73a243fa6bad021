#pragma once

#include <QColor>
#include <QString>

namespace tarrow {

// A colour from a hexadecimal text: 3 (RGB), 6 (RRGGBB) or 8 (AARRGGBB) characters after trimming
// non-alphanumerics from both ends. Never fails: any other length gives a near-invisible fallback.
QColor colorFromHex(const QString& hex);

} // namespace tarrow
