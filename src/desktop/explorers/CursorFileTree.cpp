/*
 * Collects the items of the editor's file tree from the accessibility tree under its web area.
 * extract finds outline elements with findElementsWithRoles, a breadth-first search capped by
 * time, node count and depth. It then reads items from the first outline left of kLeftOutlineX
 * that yields any, else from the first outline of all that yields any, and drops repeated items.
 * outlineItems walks rows breadth-first, descending only into expanded directories and recording
 * each item's folder path. Both walks end early once the reader reports it was stopped, and both
 * skip elements whose key was already seen.
 */
#include "desktop/explorers/CursorFileTree.h"

#include "platform/foundation/Logger.h"

#include <QQueue>
#include <QSet>

namespace tarrow::filetree {

namespace {
const QString kRole = QStringLiteral("AXRole");
const QString kChildren = QStringLiteral("AXChildren");

// Panel headings that are never taken as tree items. They are compared exactly after cleanName,
// which is why both spellings of the explorer heading are listed.
const QStringList& neverItems()
{
    static const QStringList names{
        QStringLiteral("Explorer"), QStringLiteral("EXPLORER"), QStringLiteral("Files Explorer"),
        QStringLiteral("Problems"), QStringLiteral("Output"),   QStringLiteral("Terminal"),
        QStringLiteral("Chat")};
    return names;
}

QString trimSpacesAndBreaks(const QString& text)
{
    // Only spaces, line feeds and carriage returns are trimmed; tabs stay.
    auto blank = [](QChar c) { return c == u' ' || c == u'\n' || c == u'\r'; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString lastComponent(const QString& text, const QString& separator)
{
    // Gives the text after the last separator, or the whole text when that part is empty:
    // "src/app/main.cpp" gives "main.cpp", and "src/" gives "src/".
    if (!text.contains(separator)) return text;
    const QString last = text.split(separator).last();
    return last.isEmpty() ? text : last;
}

std::optional<QString> rawName(const AXReader& ax, const AXElement& element)
{
    // The element's own attributes are taken in this order as soon as one reads as text, even
    // empty text. Only a child's text has to be non-empty to count, and children are asked for
    // value and title only.
    for (const char* name : {"AXValue", "AXTitle", "AXDescription"}) {
        if (auto text = ax.string(element, QString::fromLatin1(name))) return text;
    }
    for (const AXElement& child : ax.children(element)) {
        for (const char* name : {"AXValue", "AXTitle"}) {
            const auto text = ax.string(child, QString::fromLatin1(name));
            if (text && !text->isEmpty()) return text;
        }
    }
    return std::nullopt;
}

struct Entry
{
    AXElement element;
    QStringList path;
};

// With rowsOnly false, every start element and every child of an expanded directory is taken as an
// item. With rowsOnly true, elements without a role are dropped, and elements that are neither row
// role pass through by queueing their children under the same path.
QList<FileTreeItem> walkRows(const AXReader& ax, const QList<AXElement>& start, bool rowsOnly)
{
    QQueue<Entry> queue;
    for (const AXElement& e : start)
        queue.enqueue({e, {}});
    QSet<QString> seen;
    QList<FileTreeItem> items;
    while (!queue.isEmpty() && !ax.stopped()) {
        const Entry entry = queue.dequeue();
        // The key includes the element's identity, so only the same element reached twice is
        // skipped, not two rows with equal text.
        const QString key = elementKey(ax, entry.element, true);
        if (seen.contains(key)) continue;
        seen.insert(key);
        if (rowsOnly) {
            const auto role = ax.string(entry.element, kRole);
            if (!role) continue;
            if (*role != QLatin1String("AXRow") && *role != QLatin1String("AXOutlineRow")) {
                for (const AXElement& child : ax.children(entry.element))
                    queue.enqueue({child, entry.path});
                continue;
            }
        }
        auto item = makeItem(ax, entry.element);
        if (!item) continue;
        // Top-level items keep no path. A file inside expanded "src" and then "app" gets the path
        // "src/app".
        if (!entry.path.isEmpty()) item->path = entry.path.join(QLatin1Char('/'));
        items.append(*item);
        // Only expanded directories are descended, so the contents of collapsed folders are never
        // listed.
        if (item->isDirectory && item->isExpanded) {
            const QStringList childPath = entry.path + QStringList{item->name};
            for (const AXElement& child : ax.children(entry.element))
                queue.enqueue({child, childPath});
        }
    }
    return items;
}
} // namespace

// Joins pid, role and the first present of identifier, title or value, with texts cut to
// kKeyTextLength, for example "pid:42|role:AXRow|title:main.cpp". With withAddress, the element's
// identity is added.
QString elementKey(const AXReader& ax, const AXElement& element, bool withAddress)
{
    QStringList parts;
    if (const auto pid = ax.pid(element)) parts.append(QStringLiteral("pid:%1").arg(*pid));
    if (const auto role = ax.string(element, kRole)) parts.append(QStringLiteral("role:") + *role);
    if (const auto id = ax.string(element, QStringLiteral("AXIdentifier"))) {
        parts.append(QStringLiteral("id:") + *id);
    } else if (const auto title = ax.string(element, QStringLiteral("AXTitle"))) {
        parts.append(QStringLiteral("title:") + title->left(kKeyTextLength));
    } else if (const auto value = ax.string(element, QStringLiteral("AXValue"))) {
        parts.append(QStringLiteral("value:") + value->left(kKeyTextLength));
    }
    if (withAddress) parts.append(QStringLiteral("ptr:") + element.identity());
    return parts.join(QLatin1Char('|'));
}

QList<AXElement> findElementsWithRoles(const AXReader& ax, const AXElement& root, const QStringList& roles,
                                       const ElapsedMs& elapsedMs)
{
    struct Node
    {
        AXElement element;
        int depth;
        QStringList path;
    };
    QQueue<Node> queue;
    queue.enqueue({root, 0, {}});
    QSet<QString> keys;
    QList<AXElement> found;
    int processed = 0;
    const qint64 start = elapsedMs();
    while (!queue.isEmpty() && !ax.stopped()) {
        const Node node = queue.dequeue();
        const QString path = node.path.join(QLatin1Char('/'));
        // The clock is read only every 100 processed nodes. The time and node limits end the whole
        // search, while the depth limit only skips that node and its subtree.
        if (processed % 100 == 0 && elapsedMs() - start > kSearchTimeLimitMs) {
            tlog(QStringLiteral("⏱️ Time limit reached. Depth: %1, Path: %2").arg(node.depth).arg(path));
            break;
        }
        if (processed >= kSearchNodeLimit) {
            tlog(QStringLiteral("📊 Node limit reached. Visited: %1, Last Path: %2").arg(processed).arg(path));
            break;
        }
        if (node.depth >= kSearchDepthLimit) {
            tlog(QStringLiteral("🔺 Max depth exceeded: %1, Path: %2").arg(node.depth).arg(path));
            continue;
        }
        ++processed;
        // While the set holds at most kKeysBeforeAddress keys, the identity is left out, so
        // elements alike in pid, role and text count as one. Later keys include it.
        const QString key = elementKey(ax, node.element, keys.size() > kKeysBeforeAddress);
        if (keys.contains(key)) continue;
        keys.insert(key);
        // Matching elements are still descended, so outlines nested inside outlines are found too.
        if (const auto role = ax.string(node.element, kRole); role && roles.contains(*role))
            found.append(node.element);
        const QList<AXElement> children = ax.children(node.element);
        if (children.isEmpty()) continue;
        // The item name only builds the path shown in log lines.
        const auto item = makeItem(ax, node.element);
        const QString name = item ? item->name : QStringLiteral("(unknown)");
        for (const AXElement& child : children)
            queue.enqueue({child, node.depth + 1, node.path + QStringList{name}});
    }
    tlog(QStringLiteral("  Visited %1 nodes, found %2 matching elements").arg(processed).arg(found.size()));
    return found;
}

QString cleanName(const QString& raw)
{
    // "src → main.cpp" and "src/main.cpp" both become "main.cpp". When trimming leaves nothing,
    // the raw text is returned as is.
    QString name = lastComponent(raw, QStringLiteral("/"));
    name = lastComponent(name, QStringLiteral(" \u2192 "));
    name = trimSpacesAndBreaks(name);
    return name.isEmpty() ? raw : name;
}

std::optional<FileTreeItem> makeItem(const AXReader& ax, const AXElement& element)
{
    const auto raw = rawName(ax, element);
    if (!raw || raw->isEmpty()) return std::nullopt;
    const QString name = cleanName(*raw);
    if (neverItems().contains(name)) return std::nullopt;
    const bool expanded = ax.flag(element, QStringLiteral("AXExpanded")).value_or(false);
    // An item counts as a directory when it is expanded or disclosing, ends in '/', contains
    // "folder" in any case, or holds no dot. So "Makefile" counts as a directory and ".env" as a
    // file.
    const bool directory = expanded || ax.flag(element, QStringLiteral("AXDisclosing")).value_or(false) ||
                           name.endsWith(QLatin1Char('/')) ||
                           name.toLower().contains(QLatin1String("folder")) ||
                           !name.contains(QLatin1Char('.'));
    return FileTreeItem{name, directory, expanded, element, std::nullopt};
}

QList<FileTreeItem> outlineItems(const AXReader& ax, const AXElement& outline)
{
    // A readable AXRows list is used even when empty, and all its elements are taken as items.
    // Children are filtered to rows only when AXRows cannot be read.
    if (const auto rows = ax.elements(outline, QStringLiteral("AXRows"))) {
        tlog(QStringLiteral("  Found %1 rows in outline").arg(rows->size()));
        return walkRows(ax, *rows, false);
    }
    if (const auto children = ax.elements(outline, kChildren)) {
        tlog(QStringLiteral("  Found %1 children in outline").arg(children->size()));
        return walkRows(ax, *children, true);
    }
    return {};
}

QList<FileTreeItem> removeDuplicates(const QList<FileTreeItem>& items)
{
    QSet<QString> seen;
    QList<FileTreeItem> out;
    for (const FileTreeItem& item : items) {
        // The key joins parent path, name and directory flag: "main.cpp" under "src" gives
        // "src/main.cpp:false", and a top-level one gives "/main.cpp:false". The first item with
        // each key is kept, in order.
        const QString key = item.path.value_or(QString()) + QLatin1Char('/') + item.name + QLatin1Char(':') +
                            (item.isDirectory ? QStringLiteral("true") : QStringLiteral("false"));
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(item);
    }
    return out;
}

QList<FileTreeItem> extract(const AXReader& ax, const AXElement& webArea, const ElapsedMs& elapsedMs)
{
    tlog(QStringLiteral("🌲 Extracting file tree..."));
    const QList<AXElement> outlines =
        findElementsWithRoles(ax, webArea, {QStringLiteral("AXOutline")}, elapsedMs);
    QList<FileTreeItem> items;
    for (const AXElement& outline : outlines) {
        const auto position = ax.point(outline, QStringLiteral("AXPosition"));
        // Outlines whose position cannot be read are skipped here, but they are tried in the
        // second pass.
        if (!position || position->x >= kLeftOutlineX) continue;
        tlog(QStringLiteral("  Found outline element on left side (likely file tree)"));
        items = outlineItems(ax, outline);
        if (!items.isEmpty()) {
            tlog(QStringLiteral("  Extracted %1 items from file tree").arg(items.size()));
            break;
        }
    }
    if (items.isEmpty()) {
        tlog(QStringLiteral("  Trying alternative approach to find file tree..."));
        // The second pass goes over every outline again, including the left ones already tried.
        for (const AXElement& outline : outlines) {
            items = outlineItems(ax, outline);
            if (!items.isEmpty()) {
                tlog(QStringLiteral("  Extracted %1 items from outline element").arg(items.size()));
                break;
            }
        }
    }
    if (items.isEmpty()) return {};
    items = removeDuplicates(items);
    tlog(QStringLiteral("  After removing duplicates: %1 items").arg(items.size()));
    return items;
}

} // namespace tarrow::filetree
