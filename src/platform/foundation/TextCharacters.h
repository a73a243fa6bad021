#pragma once

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tarrow {

// Text as user-perceived characters (extended grapheme clusters: a CR LF pair, a letter with its
// combining marks or an emoji sequence is one).
inline QStringList graphemeClusters(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        out.append(text.mid(from, finder.position() - from));
        from = finder.position();
    }
    return out;
}

} // namespace tarrow
