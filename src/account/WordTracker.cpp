#include "account/WordTracker.h"

#include <QList>

namespace tarrow {

namespace {
// The characters of the Unicode White_Space property.
bool isWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}
} // namespace

qint64 WordTracker::countWords(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const char32_t c : text.toUcs4()) {
        if (isWhiteSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace tarrow
