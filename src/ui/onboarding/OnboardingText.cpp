/*
 * Converts the flow's small markup into Qt StyledText in one left-to-right pass. Two flags toggle
 * the <b> and <i> tags, and markup characters are HTML-escaped. A delimiter opens a run only if a
 * matching closer appears later, so unmatched delimiters stay literal.
 */
#include "ui/onboarding/OnboardingText.h"

namespace tarrow {

namespace {

// The end of a delimited run starting after `from`, or -1 when the delimiter never closes.
qsizetype closing(const QString& text, qsizetype from, const QString& delimiter)
{
    const qsizetype end = text.indexOf(delimiter, from);
    // Requiring end > from rejects empty runs. For example, "__" has its closer at i + 1, which
    // equals from, so both characters stay literal.
    return end > from ? end : -1;
}

} // namespace

QString onboardingStyledText(const QString& text)
{
    QString out;
    bool italic = false;
    bool bold = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Bold is tested before italic. When a tag is emitted, the extra ++i skips the second '*'.
        if (c == QLatin1Char('*') && text.mid(i, 2) == QLatin1String("**")) {
            // An open run always closes at the next "**". For example, "a ** b" has no closer and
            // prints as-is, while "**a** b" gives "<b>a</b> b".
            if (bold || closing(text, i + 2, QStringLiteral("**")) >= 0) {
                out += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
                bold = !bold;
                ++i;
                continue;
            }
        }
        // In "snake_case" no later '_' follows, so the underscore stays literal. "a_b_c", however,
        // italicizes b.
        if (c == QLatin1Char('_') && (italic || closing(text, i + 1, QStringLiteral("_")) >= 0)) {
            out += italic ? QStringLiteral("</i>") : QStringLiteral("<i>");
            italic = !italic;
            continue;
        }
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("<br>");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

} // namespace tarrow
