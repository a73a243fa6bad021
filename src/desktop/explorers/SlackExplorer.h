#pragma once

#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/Accessibility.h"

namespace tarrow {

// The chat application "Slack": channel and direct-message names from its sidebar. Made for one
// call; blocking reads (run it off the main thread).
class SlackExplorer
{
public:
    static constexpr int kMaxDepth = 99;

    SlackExplorer(Accessibility& accessibility, AXReader reader);

    // "channels" and "dms"; empty when no window can be found.
    ExplorerResult explore(qint32 pid);

    void findSidebar(const AXElement& element, QSet<AXElement> visited, int depth);
    void collectSidebarText(const AXElement& element, QSet<AXElement> visited, int depth);
    // Sorts the collected lines into channels and direct messages.
    void parseCollectedText();
    void mergeContinuationLines();
    QStringList formattedDirectMessages() const;

    QStringList collectedText;
    QStringList channels;
    QStringList directMessages;

private:
    Accessibility& m_ax;
    AXReader m_reader;
};

} // namespace tarrow
