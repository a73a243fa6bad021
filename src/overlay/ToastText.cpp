/*
 * Turns description Markdown into HTML through QTextDocument. Image markers are first turned into
 * plain links, and the GitHub dialect is parsed with raw HTML off. Each block then gets zero top
 * and bottom margins, and each link fragment gets the link colour and an underline.
 */
#include "overlay/ToastText.h"

#include "overlay/SafeLinks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tarrow {

QString toastDescriptionHtml(const QString& markdown, const QColor& linkColor)
{
    QTextDocument document;
    document.setMarkdown(withoutMarkdownImages(markdown),
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML));
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(0);
        format.setBottomMargin(0);
        // The cursor is placed at the start of the block so that setBlockFormat acts on this
        // block.
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor()) continue;
            QTextCharFormat link;
            link.setForeground(linkColor);
            link.setFontUnderline(true);
            // The anchor-then-KeepAnchor pair selects just this fragment. mergeCharFormat only
            // adds the colour and underline, so the fragment keeps its link target and other
            // formatting.
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(link);
        }
    }
    return document.toHtml();
}

} // namespace tarrow
