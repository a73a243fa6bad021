#pragma once

#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/Accessibility.h"

namespace tarrow {

// Any application without an explorer of its own: the focused window's title and the names in its
// text. Made for one call; blocking reads (run it off the main thread).
class GeneralWebExplorer
{
public:
    // The web-area search looks at the window alone, so the text comes from the whole window.
    static constexpr int kWebAreaSearchDepth = 1;
    static constexpr int kTextDepth = 10;

    GeneralWebExplorer(Accessibility& accessibility, AXReader reader, NameExtractor names);

    // "windowTitle" and "glossary"; empty when there is no focused window.
    ExplorerResult explore(qint32 pid);

    std::optional<AXElement> findWebArea(const AXElement& window, int maxDepth) const;
    void extractProperNouns(const QString& text);
    const QStringList& properNouns() const { return m_properNouns; }

private:
    Accessibility& m_ax;
    AXReader m_reader;
    NameExtractor m_names;
    QStringList m_properNouns;
};

// The names the tagger found, minus its placeholder tags, without repeats, in first-seen order.
QStringList filterTaggedNames(const QStringList& tagged);

} // namespace tarrow
