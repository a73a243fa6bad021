#pragma once

#include "desktop/explorers/CursorFileTree.h"
#include "desktop/explorers/ExplorerWalks.h"
#include "platform/accessibility/Accessibility.h"

#include <QPointF>

namespace tarrow {

// The code editor "Cursor": its window title and the files of its file tree. What explore() finds
// (window, the window's own file name, the pointer position) is what the file selection acts on
// after the dictation has been inserted. explore() reads blocking: run it off the main thread.
class CursorExplorer
{
public:
    struct Sources
    {
        // The pointer in top-left screen coordinates (read on the thread that may read it).
        std::function<std::optional<QPointF>()> pointer;
        // Height of the main screen's frame; none without a main screen.
        std::function<std::optional<double>()> mainScreenHeight;
        // Monotonic milliseconds for the outline search's time limit.
        filetree::ElapsedMs elapsedMs;
    };

    CursorExplorer(Accessibility& accessibility, AXReader reader, Sources sources);

    // "windowTitle", and with the web area found "files" (name → element) and "glossary".
    ExplorerResult explore(qint32 pid);

    std::optional<AXElement> findWebArea(const AXElement& element) const;
    // Stores the pointer in bottom-left coordinates (origin at the bottom left of the main screen).
    std::optional<QPointF> saveMousePosition();

    // The part of a title before the first " — " (else " - "), trimmed of blanks; else empty.
    static QString windowFileName(const QString& title);

    const AXReader& reader() const { return m_reader; }
    std::optional<AXElement> app() const { return m_app; }
    std::optional<AXElement> currentWindow() const { return m_currentWindow; }
    QString currentWindowTitle() const { return m_currentWindowTitle; }
    std::optional<QPointF> savedMousePosition() const { return m_savedMousePosition; }
    double mainScreenHeight() const;

private:
    Accessibility& m_ax;
    AXReader m_reader;
    Sources m_sources;
    std::optional<AXElement> m_app;
    std::optional<AXElement> m_currentWindow;
    QString m_currentWindowTitle;
    std::optional<QPointF> m_savedMousePosition;
};

} // namespace tarrow
