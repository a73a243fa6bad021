/*
 * Reads the code editor's state at recording start through accessibility: the pointer position,
 * the focused window, the window's own file name and the file tree under the window's first web
 * area. explore() fills the members that CursorFileSelection later reads through the accessors, so
 * it has to run before any selection that uses this explorer. findWebArea is called again at
 * selection time on the stored window.
 */
#include "desktop/explorers/CursorExplorer.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

CursorExplorer::CursorExplorer(Accessibility& accessibility, AXReader reader, Sources sources)
    : m_ax(accessibility), m_reader(std::move(reader)), m_sources(std::move(sources))
{
}

ExplorerResult CursorExplorer::explore(qint32 pid)
{
    // The pointer is stored before anything else is read, so it stays saved even when an early
    // return below ends the exploration.
    saveMousePosition();
    m_app = m_ax.application(pid);
    const auto window = m_reader.element(*m_app, QStringLiteral("AXFocusedWindow"));
    if (!window) {
        tlog(QStringLiteral("❌ No focused window found in Cursor."));
        return {};
    }
    m_currentWindow = window;
    const AXResult titleRead = m_reader.read(*window, QStringLiteral("AXTitle"));
    if (titleRead.error != AXError::success) return {};
    const auto* text = std::get_if<QString>(&titleRead.value);
    const QString title = text ? *text : QStringLiteral("Untitled");
    m_currentWindowTitle = windowFileName(title);
    tlog(QStringLiteral("🪟 Cursor window: ") + title);
    ExplorerResult result{{QStringLiteral("windowTitle"), title}};

    const auto webArea = findWebArea(*window);
    if (!webArea) return result;
    tlog(QStringLiteral("🌐 Found main web area"));
    const QList<FileTreeItem> items = filetree::extract(m_reader, *webArea, m_sources.elapsedMs);
    QVariantMap files;
    // The map is keyed by name, so when two tree items share a name only the later one remains;
    // "glossary" is the map's keys in their sorted order.
    for (const FileTreeItem& item : items)
        files.insert(item.name, QVariant::fromValue(item.element));
    result.insert(QStringLiteral("files"), files);
    result.insert(QStringLiteral("glossary"), QStringList(files.keys()));
    return result;
}

std::optional<AXElement> CursorExplorer::findWebArea(const AXElement& element) const
{
    return walks::firstWithRole(m_reader, element, QStringLiteral("AXWebArea"));
}

std::optional<QPointF> CursorExplorer::saveMousePosition()
{
    // Without a pointer source or a reading, the previously saved position is kept and returned
    // unchanged.
    const auto pointer = m_sources.pointer ? m_sources.pointer() : std::nullopt;
    if (pointer) {
        // The y is flipped against the main screen height: with height 1080 and pointer y 300, 780
        // is stored, and restoring subtracts from the same height to get 300 again.
        m_savedMousePosition = QPointF(pointer->x(), mainScreenHeight() - pointer->y());
        tlog(QStringLiteral("💾 Saved mouse position: (%1, %2)")
                 .arg(m_savedMousePosition->x())
                 .arg(m_savedMousePosition->y()));
    }
    return m_savedMousePosition;
}

double CursorExplorer::mainScreenHeight() const
{
    const auto height = m_sources.mainScreenHeight ? m_sources.mainScreenHeight() : std::nullopt;
    return height.value_or(0);
}

QString CursorExplorer::windowFileName(const QString& title)
{
    // The em dash is preferred even when " - " comes earlier, so "a - b — Cursor" gives "a - b".
    // "main.cpp - proj" gives "main.cpp", and "Untitled" gives empty.
    qsizetype at = title.indexOf(QStringLiteral(" \u2014 "));
    if (at < 0) at = title.indexOf(QStringLiteral(" - "));
    if (at < 0) return {};
    QString head = title.left(at);
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!head.isEmpty() && blank(head.front()))
        head.remove(0, 1);
    while (!head.isEmpty() && blank(head.back()))
        head.chop(1);
    return head;
}

} // namespace tarrow
