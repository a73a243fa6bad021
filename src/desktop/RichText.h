#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarrow {

// Text with link runs (the only attribute a rich paste carries).
struct AttributedText
{
    struct Link
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QString url;
    };
    QString text;
    QList<Link> links;
};

// Renderings of pasted text: RTF with hyperlink fields, and the e-mail signature forms.
class RichText
{
public:
    // The plain text carrying the links of `source` whose ranges end within it; nothing else.
    static AttributedText carryLinks(const QString& plain, const AttributedText& source);
    // An RTF document of the text and its links; empty when it cannot be rendered.
    static QByteArray toRtf(const AttributedText& text);

    static QString escapeHtml(const QString& text);
    // Website root + "/?ref=" + the code, percent-encoded.
    static QString referralAddress(const QString& websiteRoot, const QString& referralCode);
    static QString htmlWithSignature(const QString& text, const QString& referralAddress);
    static QString plainWithSignature(const QString& text);
};

} // namespace tarrow
