/*
 * Turns hex colour text into a QColor. The text is first trimmed of non-alphanumerics at both
 * ends, its leading hex digits are scanned into one integer, and the trimmed length then picks how
 * that integer splits into channels. Every path returns a colour and nothing throws.
 */
#include "models/ColorFromHex.h"

namespace tarrow {
namespace {

bool isAlphanumeric(QChar c)
{
    return c.isLetterOrNumber();
}

QString trimNonAlphanumerics(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !isAlphanumeric(text.at(begin)))
        ++begin;
    while (end > begin && !isAlphanumeric(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Reads hex digits from the start (an optional 0x prefix included) and stops at the first
// non-digit; nothing readable gives 0.
quint64 scanHex(const QString& text)
{
    qsizetype i = 0;
    // The prefix is skipped only when something follows it, so "0x" alone scans its first digit as
    // 0 and stops at "x".
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0) break;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(const QString& hex)
{
    const QString trimmed = trimNonAlphanumerics(hex);
    // The length counts every kept character, not only hex digits: "zzz" has length 3 but scans to
    // 0, which gives opaque black.
    const quint64 v = scanHex(trimmed);
    // These values survive only for lengths other than 3, 6 and 8. Alpha is then 1/255 with red
    // and green at full.
    quint64 a = 1, r = 1, g = 1, b = 0;
    switch (trimmed.size()) {
    case 3:
        // Each nibble is widened by 17: "abc" gives red 170, green 187 and blue 204, at full
        // alpha.
        a = 255, r = (v >> 8) * 17, g = ((v >> 4) & 15) * 17, b = (v & 15) * 17;
        break;
    case 6:
        a = 255, r = v >> 16, g = (v >> 8) & 255, b = v & 255;
        break;
    case 8:
        a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        break;
    default:
        break;
    }
    // Defensive: every table row keeps its channels within 0...255 already.
    auto unit = [](quint64 c) { return double(std::min<quint64>(c, 255)) / 255.0; };
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(a)));
}

} // namespace tarrow
