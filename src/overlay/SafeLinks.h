#pragma once

#include <QString>
#include <QUrl>

namespace tarrow {

// Toast texts come from many places; only web links may be opened from them.
inline bool isOpenableLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// Markdown images would load any file or URL; show them as plain links instead.
inline QString withoutMarkdownImages(QString markdown)
{
    return markdown.replace(QStringLiteral("!["), QStringLiteral("["));
}

} // namespace tarrow
