/*
 * Counts user-perceived characters with Qt's grapheme boundary finder and maps that count onto one
 * of the shortcut pill's three layout indexes.
 */
#include "OnboardingText.h"

#include <QTextBoundaryFinder>

namespace tarrow {

int OnboardingText::graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each later boundary closes one cluster; the loop ends when -1 comes back, so empty text
    // counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int OnboardingText::shortcutLayout(const QString& displayText)
{
    const int n = graphemeCount(displayText);
    // Example: "Fn" is two graphemes and gets layout 0, while "Ctrl+K" is six and gets layout 1.
    if (n <= 2) return 0;
    if (n <= 6) return 1;
    return 2;
}

} // namespace tarrow
