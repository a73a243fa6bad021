#include "account/WordTracker.h"

#include <QChar>
#include <QList>

namespace tarrow {

qint64 WordTracker::countWords(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const char32_t c : text.toUcs4()) {
        // Qt's separators plus U+0009-000D and U+0085: exactly Unicode's White_Space.
        if (QChar::isSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace tarrow
