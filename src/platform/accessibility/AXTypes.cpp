/*
 * Renders any AXValue as text for logs and diagnostics by visiting the variant with one overload
 * per alternative.
 */
#include "platform/accessibility/AXTypes.h"

namespace tarrow {

QString describeAXValue(const AXValue& value)
{
    struct Describe
    {
        QString operator()(std::monostate) const { return QStringLiteral("nil"); }
        QString operator()(const QString& s) const { return s; }
        QString operator()(bool b) const { return b ? QStringLiteral("true") : QStringLiteral("false"); }
        // Seventeen significant digits make the printed double read back exactly. The 'g' format
        // drops trailing zeros, so 42.0 prints as "42".
        QString operator()(double d) const { return QString::number(d, 'g', 17); }
        QString operator()(const AXRange& r) const
        {
            return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
        }
        QString operator()(const AXElement& e) const
        {
            // Hexadecimal reference address; a null handle prints "<AXUIElement 0x0>".
            return QStringLiteral("<AXUIElement 0x%1>").arg(e.reference(), 0, 16);
        }
        QString operator()(const QList<AXElement>& list) const
        {
            // Prints only the count, such as "(3 elements)", not the elements themselves.
            return QStringLiteral("(%1 elements)").arg(list.size());
        }
        QString operator()(const AXOpaque& o) const { return QStringLiteral("<0x%1>").arg(o.address, 0, 16); }
        QString operator()(const AXPoint& p) const { return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y); }
        QString operator()(const AXSize& s) const
        {
            return QStringLiteral("(%1, %2)").arg(s.width).arg(s.height);
        }
    };
    return std::visit(Describe{}, value);
}

} // namespace tarrow
