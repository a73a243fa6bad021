#pragma once

#include <QString>

namespace tarrow {

// Counts the words of a dictation.
class WordTracker
{
public:
    // Pieces between Unicode white-space characters (line and paragraph separators, next line and
    // no-break spaces included); each such character separates on its own.
    static qint64 countWords(const QString& text);
};

} // namespace tarrow
