#pragma once

#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/workspace/Workspace.h"

namespace tarrow {

// The browser "Google Chrome": window title, the page address and the names in the page text.
// Made for one call; blocking reads (run it off the main thread).
class ChromeExplorer
{
public:
    static constexpr auto kBundleId = "com.google.Chrome";

    // running: the running applications, as the workspace listed them on the main thread.
    ChromeExplorer(Accessibility& accessibility, QList<RunningApplication> running, AXReader reader,
                   NameExtractor names);

    // "windowTitle", "url" and "glossary"; empty when the focused window cannot be read.
    ExplorerResult explore(qint32 pid);

    std::optional<AXElement> findWebArea(const AXElement& window) const;
    QString getURL(const AXElement& window) const;
    std::optional<QString> getOmniboxURL() const;
    // First descendant of the role (guarded reads); the start element itself is not tested.
    std::optional<AXElement> findFirstElement(const QString& role, const AXElement& element) const;
    std::optional<AXElement> chromeApplicationElement() const;

    const QStringList& properNouns() const { return m_properNouns; }

private:
    Accessibility& m_ax;
    QList<RunningApplication> m_running;
    AXReader m_reader;
    NameExtractor m_names;
    QStringList m_properNouns;
};

} // namespace tarrow
