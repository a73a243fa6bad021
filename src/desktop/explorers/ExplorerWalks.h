#pragma once

#include "desktop/explorers/AXReader.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace tarrow {

// Finds personal, place and organisation names in a text (the name tagger of the screen text).
using NameExtractor = std::function<QStringList(const QString& text)>;

// What the explorers give: the keys of an application record's additional information.
using ExplorerResult = QVariantMap;

// Tree walks the explorers share. Each refuses an element that is already an ancestor on the
// current path (elements compare by identity), so cycles end.
namespace walks {

inline constexpr int kMaxDepth = 100;

// Value, description and title of every element, each followed by one space, then each child's
// text followed by one space; depths below maxDepth only. With showingOnly, an element that says it
// is not showing ("AXShowing" false: a closed menu, a hidden tab) is left out with all it holds.
QString allText(const AXReader& ax, const AXElement& root, int maxDepth = kMaxDepth,
                bool showingOnly = false);

// Pre-order: every element of the subtree whose role is one of roles (depth < maxDepth).
QList<AXElement> withRoles(const AXReader& ax, const AXElement& root, const QStringList& roles,
                           int maxDepth = kMaxDepth);
// Pre-order: every element whose non-empty description contains a keyword (case-insensitive).
QList<AXElement> withDescriptions(const AXReader& ax, const AXElement& root, const QStringList& keywords,
                                  int maxDepth = kMaxDepth);

// The first element of the role in a depth-first, pre-order walk (the root included).
std::optional<AXElement> firstWithRole(const AXReader& ax, const AXElement& root, const QString& role,
                                       int maxDepth = kMaxDepth);

// Appends the names of `names` not yet in `list`, in order.
void appendNew(QStringList& list, const QStringList& names);

} // namespace walks
} // namespace tarrow
