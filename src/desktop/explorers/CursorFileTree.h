#pragma once

#include "desktop/explorers/AXReader.h"

#include <functional>

namespace tarrow {

// One row of the editor's file tree.
struct FileTreeItem
{
    QString name; // cleaned
    bool isDirectory = false;
    bool isExpanded = false;
    AXElement element;           // the row or cell the name came from
    std::optional<QString> path; // enclosing expanded folders joined with "/", when any
    bool isFile() const { return !isDirectory; }
};

// Reading the file tree of the code editor's web area: the bounded outline search, the row and
// children walks, name cleaning, the directory test and de-duplication.
namespace filetree {

inline constexpr qint64 kSearchTimeLimitMs = 1500;
inline constexpr int kSearchNodeLimit = 15000;
inline constexpr int kSearchDepthLimit = 31;
inline constexpr int kKeysBeforeAddress = 5000;
inline constexpr qsizetype kKeyTextLength = 50;
inline constexpr double kLeftOutlineX = 200;

using ElapsedMs = std::function<qint64()>;

// "pid:…|role:…|id:…" (or title, or value, cut to 50 characters), plus "ptr:" and the element's
// identity when withAddress.
QString elementKey(const AXReader& ax, const AXElement& element, bool withAddress);

// Breadth-first from root: elements of the roles, within the time, node and depth limits.
QList<AXElement> findElementsWithRoles(const AXReader& ax, const AXElement& root, const QStringList& roles,
                                       const ElapsedMs& elapsedMs);

QString cleanName(const QString& raw);
std::optional<FileTreeItem> makeItem(const AXReader& ax, const AXElement& element);
// The items of one outline: its rows, or else its children.
QList<FileTreeItem> outlineItems(const AXReader& ax, const AXElement& outline);
QList<FileTreeItem> removeDuplicates(const QList<FileTreeItem>& items);
// Outlines on the left first, then any outline; duplicates removed.
QList<FileTreeItem> extract(const AXReader& ax, const AXElement& webArea, const ElapsedMs& elapsedMs);

} // namespace filetree
} // namespace tarrow
