#pragma once

#include <QString>
#include <QStringList>

namespace tarrow {

// Text transforms of the "genz" and "excited" writing styles. Pure functions; any text is accepted.
class RegexPresets
{
public:
    RegexPresets() = delete;

    // The words that earn an exclamation mark, tried in this order.
    static const QStringList& enthusiasmWords();

    // Common phrases abbreviated, dashes and ; , removed, closing . ! ? removed, all lower case.
    static QString applyGenZStyle(const QString& text);
    // Full stops after sentences with an enthusiasm word become "!", up to 2/3/4 by text length.
    static QString applyExcitedStyle(const QString& text);
};

} // namespace tarrow
