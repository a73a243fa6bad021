/*
 * Renders pasted text with link runs as an RTF document, and builds the HTML and plain-text e-mail
 * signature forms. toRtf walks the links in start order. It escapes the text between links with
 * rtfEscape and wraps each link's text in a HYPERLINK field. carryLinks keeps only the links that
 * still fit a new plain text. referralAddress builds the address that htmlWithSignature puts into
 * the signature link.
 */
#include "desktop/RichText.h"

#include <QUrl>

#include <algorithm>

namespace tarrow {

namespace {
QByteArray rtfEscape(QStringView text)
{
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line\n";
        } else if (u == '\r') {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // One \uN per UTF-16 unit, signed as RTF wants, with "?" for readers without Unicode.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}
} // namespace

AttributedText RichText::carryLinks(const QString& plain, const AttributedText& source)
{
    AttributedText out{plain, {}};
    for (const auto& link : source.links) {
        // Links with a negative start, a zero or negative length, or no URL are dropped; the rest
        // must end at or before the end of plain.
        if (link.start < 0 || link.length <= 0 || link.url.isEmpty()) continue;
        if (link.start + link.length <= plain.size()) out.links.append(link);
    }
    return out;
}

QByteArray RichText::toRtf(const AttributedText& text)
{
    QList<AttributedText::Link> links = text.links;
    // Links are sorted by start so the text is written once, left to right, with at marking the
    // first index not yet written. Example: for "see docs here" with a link at 4 of length 4, the
    // output is "see ", then a field showing "docs", then " here", with at = 8.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QByteArray body;
    qsizetype at = 0;
    const QStringView all(text.text);
    for (const auto& link : links) {
        if (link.start < at) continue; // overlapping runs keep the first
        body += rtfEscape(all.mid(at, link.start - at));
        QByteArray url = link.url.toUtf8();
        // Backslashes are doubled, and quotes and braces are percent-encoded, so the URL cannot
        // close the quoted field instruction or its group early.
        url.replace('\\', "\\\\").replace('"', "%22").replace('{', "%7B").replace('}', "%7D");
        body += "{\\field{\\*\\fldinst{HYPERLINK \"" + url + "\"}}{\\fldrslt " +
                rtfEscape(all.mid(link.start, link.length)) + "}}";
        at = link.start + link.length;
    }
    body += rtfEscape(all.mid(at));
    return "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0 " + body + "}";
}

QString RichText::escapeHtml(const QString& text)
{
    QString out = text;
    // "&" must be replaced first, or the "&" of the entities added after it would be escaped a
    // second time.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return out;
}

QString RichText::referralAddress(const QString& websiteRoot, const QString& referralCode)
{
    // The code comes from the backend: encoded, it can never end the link's attribute or add a parameter.
    return websiteRoot + QStringLiteral("/?ref=") +
           QString::fromLatin1(QUrl::toPercentEncoding(referralCode));
}

QString RichText::htmlWithSignature(const QString& text, const QString& referralAddress)
{
    return escapeHtml(text) + QStringLiteral("<br/><br/>\n--<br/>\nSent with <a href=\"") + referralAddress +
           QStringLiteral("\">Tarrow Rozaz</a><br/>");
}

QString RichText::plainWithSignature(const QString& text)
{
    return text + QStringLiteral("\n\n--\nSent with Tarrow Rozaz");
}

} // namespace tarrow
