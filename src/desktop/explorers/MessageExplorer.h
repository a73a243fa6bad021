#pragma once

#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/Accessibility.h"

namespace tarrow {

// The chat application "Messages": the window's text, the names in it and the contact the window
// is titled with. Made for one call; blocking reads and sleeps (run it off the main thread).
class MessageExplorer
{
public:
    static constexpr int kAttempts = 3;
    static constexpr qint64 kRetryMs = 500;
    using Sleep = std::function<void(qint64 ms)>;

    MessageExplorer(Accessibility& accessibility, AXReader reader, NameExtractor names, Sleep sleep);

    // "windowTitle", "text", "glossary" and, when there is one, "currentContact".
    ExplorerResult explore(qint32 pid);
    ExplorerResult exploreWindow(const AXElement& window);
    static std::optional<QString> contactFromTitle(const QString& title);

    const QStringList& properNouns() const { return m_properNouns; }

private:
    Accessibility& m_ax;
    AXReader m_reader;
    NameExtractor m_names;
    Sleep m_sleep;
    QStringList m_properNouns;
};

} // namespace tarrow
