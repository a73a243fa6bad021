/*
 * Walks an accessibility tree depth-first through AXReader to gather text, to collect elements
 * that match a role or a description, and to find the first element of a role. Each public
 * function starts a fresh path set and calls a private recursive helper at depth 0. The helper
 * adds an element to the path before its children and removes it afterwards, so the set holds only
 * the current ancestors. A node reachable by two routes is therefore visited twice, while a cycle
 * still ends. Every helper also returns as soon as the reader reports stopped, leaving whatever it
 * has gathered so far.
 */
#include "desktop/explorers/ExplorerWalks.h"

namespace tarrow::walks {

namespace {
const QString kRole = QStringLiteral("AXRole");
const QString kDescription = QStringLiteral("AXDescription");

using Path = QSet<AXElement>;

void allTextInto(const AXReader& ax, const AXElement& element, int maxDepth, int depth, Path& path,
                 bool showingOnly, QString& out)
{
    // The depth test is strict, so maxDepth 1 reads the root alone and maxDepth 0 reads nothing. A
    // stop in mid-walk leaves the text partial rather than empty.
    if (depth >= maxDepth || path.contains(element) || ax.stopped()) return;
    // The subtree is dropped only when the flag reads equal to false. This test comes before the
    // path insert, so an early return here needs no undo.
    if (showingOnly && ax.flag(element, QStringLiteral("AXShowing")) == false) return;
    path.insert(element);
    for (const char* name : {"AXValue", "AXDescription", "AXTitle"}) {
        const auto text = ax.string(element, QString::fromLatin1(name));
        if (text && !text->isEmpty()) out += *text + QLatin1Char(' ');
    }
    for (const AXElement& child : ax.children(element)) {
        allTextInto(ax, child, maxDepth, depth + 1, path, showingOnly, out);
        // A space follows every child, even one that adds no text, so two empty children
        // contribute two spaces.
        out += QLatin1Char(' ');
    }
    // Removing the element on the way out keeps the path to ancestors only, so siblings that share
    // a descendant both reach it.
    path.remove(element);
}

template <typename Match>
void collect(const AXReader& ax, const AXElement& element, int maxDepth, int depth, Path& path,
             const Match& match, QList<AXElement>& out)
{
    if (depth >= maxDepth || path.contains(element) || ax.stopped()) return;
    path.insert(element);
    // The element is appended before its descendants (pre-order), and the walk still descends
    // below a match, so nested matches all appear.
    if (match(element)) out.append(element);
    for (const AXElement& child : ax.children(element))
        collect(ax, child, maxDepth, depth + 1, path, match, out);
    path.remove(element);
}

std::optional<AXElement> first(const AXReader& ax, const AXElement& element, const QString& role,
                               int maxDepth, int depth, Path& path)
{
    if (depth >= maxDepth || path.contains(element) || ax.stopped()) return std::nullopt;
    // The role is tested before the path insert, so a match returns at once without touching the
    // path.
    if (ax.string(element, kRole) == role) return element;
    path.insert(element);
    for (const AXElement& child : ax.children(element)) {
        // The first hit in child order wins, so a deep match under an earlier child beats a
        // shallow match under a later one.
        if (auto hit = first(ax, child, role, maxDepth, depth + 1, path)) return hit;
    }
    path.remove(element);
    return std::nullopt;
}
} // namespace

QString allText(const AXReader& ax, const AXElement& root, int maxDepth, bool showingOnly)
{
    QString out;
    Path path;
    allTextInto(ax, root, maxDepth, 0, path, showingOnly, out);
    return out;
}

QList<AXElement> withRoles(const AXReader& ax, const AXElement& root, const QStringList& roles, int maxDepth)
{
    QList<AXElement> out;
    Path path;
    collect(
        ax, root, maxDepth, 0, path,
        [&](const AXElement& e) {
            const auto role = ax.string(e, kRole);
            // An element without a role never matches.
            return role && roles.contains(*role);
        },
        out);
    return out;
}

QList<AXElement> withDescriptions(const AXReader& ax, const AXElement& root, const QStringList& keywords,
                                  int maxDepth)
{
    QList<AXElement> out;
    Path path;
    collect(
        ax, root, maxDepth, 0, path,
        [&](const AXElement& e) {
            const auto description = ax.string(e, kDescription);
            // Both sides are lowered, so the description "Web Content Area" matches the keyword
            // "web content".
            if (!description || description->isEmpty()) return false;
            const QString lower = description->toLower();
            for (const QString& keyword : keywords) {
                if (lower.contains(keyword.toLower())) return true;
            }
            return false;
        },
        out);
    return out;
}

std::optional<AXElement> firstWithRole(const AXReader& ax, const AXElement& root, const QString& role,
                                       int maxDepth)
{
    Path path;
    return first(ax, root, role, maxDepth, 0, path);
}

void appendNew(QStringList& list, const QStringList& names)
{
    for (const QString& name : names) {
        // Because each added name becomes part of the list, a name repeated inside `names` is also
        // added only once.
        if (!list.contains(name)) list.append(name);
    }
}

} // namespace tarrow::walks
