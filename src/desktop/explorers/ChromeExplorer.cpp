/*
 * Reads the focused Chrome window of the given process: its title ("Untitled" when unreadable),
 * the page address and, when a name extractor is set, the sorted distinct names found in the page
 * text. The address comes first from the omnibox, reached by guarded reads from the Chrome
 * application found by bundle identifier. Failing that, it comes from text fields under the
 * window's toolbars, then anywhere in the window. The page text is read from the first web area,
 * or from the whole window when none is found.
 */
#include "desktop/explorers/ChromeExplorer.h"

#include "platform/foundation/Logger.h"

#include <QSet>

namespace tarrow {

namespace {
const QString kRole = QStringLiteral("AXRole");

bool looksLikeAddress(const QString& text)
{
    // A plain substring test: "example.com/x" passes, while "localhost:8080" does not.
    for (const char* marker : {"http", ".com", ".org", ".io", ".net"}) {
        if (text.contains(QLatin1String(marker))) return true;
    }
    return false;
}

std::optional<AXElement> firstBelow(const AXReader& ax, const QString& role, const AXElement& element,
                                    int depth, QSet<AXElement> path)
{
    // Depth-first, preorder search, with each child tested before its subtree; it stops below
    // depth 99. path is passed by value, so it holds only the current chain of ancestors: it stops
    // cycles, but an element shared by two branches is visited twice.
    if (depth > 99 || path.contains(element) || ax.stopped()) return std::nullopt;
    path.insert(element);
    const auto children = ax.guardedElements(element, QStringLiteral("AXChildren"));
    // An unreadable child list ends this branch with no hit.
    if (!children) return std::nullopt;
    for (const AXElement& child : *children) {
        if (ax.guardedString(child, kRole) == role) return child;
        if (auto hit = firstBelow(ax, role, child, depth + 1, path)) return hit;
    }
    return std::nullopt;
}
} // namespace

ChromeExplorer::ChromeExplorer(Accessibility& accessibility, QList<RunningApplication> running,
                               AXReader reader, NameExtractor names)
    : m_ax(accessibility), m_running(std::move(running)), m_reader(std::move(reader)),
      m_names(std::move(names))
{
}

ExplorerResult ChromeExplorer::explore(qint32 pid)
{
    // Cleared first so an early return leaves no names from an earlier call.
    m_properNouns.clear();
    const auto window = m_reader.element(m_ax.application(pid), QStringLiteral("AXFocusedWindow"));
    if (!window) return {};
    const QString title =
        m_reader.string(*window, QStringLiteral("AXTitle")).value_or(QStringLiteral("Untitled"));
    const QString url = getURL(*window);
    tlog(QStringLiteral("🔗 URL: ") + url);
    const AXElement root = findWebArea(*window).value_or(*window);
    if (m_names) {
        QStringList names = m_names(walks::allText(m_reader, root));
        // Distinct names, sorted, so repeated mentions on the page give one glossary entry.
        names.removeDuplicates();
        names.sort();
        m_properNouns = names;
    }
    return {{QStringLiteral("windowTitle"), title},
            {QStringLiteral("url"), url},
            {QStringLiteral("glossary"), m_properNouns}};
}

std::optional<AXElement> ChromeExplorer::findWebArea(const AXElement& window) const
{
    // A web area found by role wins; otherwise descriptions are searched, with the first keyword
    // group before the second.
    const auto areas = walks::withRoles(m_reader, window, {QStringLiteral("AXWebArea")});
    if (!areas.isEmpty()) return areas.first();
    for (const QStringList& keywords :
         {QStringList{QStringLiteral("web content"), QStringLiteral("HTML content")},
          QStringList{QStringLiteral("Gmail"), QStringLiteral("Inbox")}}) {
        const auto described = walks::withDescriptions(m_reader, window, keywords);
        if (!described.isEmpty()) return described.first();
    }
    return std::nullopt;
}

QString ChromeExplorer::getURL(const AXElement& window) const
{
    tlog(QStringLiteral("🔍 Looking for URL in address bar..."));
    // The omnibox path finds Chrome by bundle identifier in the running list, not by the pid being
    // explored.
    if (auto omnibox = getOmniboxURL()) return *omnibox;
    auto firstAddress = [&](const QList<AXElement>& fields) -> std::optional<QString> {
        for (const AXElement& field : fields) {
            const auto value = m_reader.string(field, QStringLiteral("AXValue"));
            if (value && !value->isEmpty() && looksLikeAddress(*value)) return value;
        }
        return std::nullopt;
    };
    const QStringList textField{QStringLiteral("AXTextField")};
    // Text fields inside toolbars are tried first, then any text field in the window; the first
    // value that looks like an address wins.
    for (const AXElement& toolbar : walks::withRoles(m_reader, window, {QStringLiteral("AXToolbar")})) {
        if (auto url = firstAddress(walks::withRoles(m_reader, toolbar, textField))) return *url;
    }
    if (auto url = firstAddress(walks::withRoles(m_reader, window, textField))) return *url;
    tlog(QStringLiteral("  ❌ No URL found"));
    return {};
}

std::optional<QString> ChromeExplorer::getOmniboxURL() const
{
    const auto app = chromeApplicationElement();
    if (!app) return std::nullopt;
    const auto window = m_reader.guardedElement(*app, QStringLiteral("AXFocusedWindow"));
    if (!window) {
        tlog(QStringLiteral("No focused Chrome window found"));
        return std::nullopt;
    }
    const auto toolbar = findFirstElement(QStringLiteral("AXToolbar"), *window);
    if (!toolbar) {
        tlog(QStringLiteral("Toolbar not found in Chrome window"));
        return std::nullopt;
    }
    const auto field = findFirstElement(QStringLiteral("AXTextField"), *toolbar);
    if (!field) {
        tlog(QStringLiteral("Omnibox text field not found"));
        return std::nullopt;
    }
    return m_reader.guardedString(*field, QStringLiteral("AXValue"));
}

std::optional<AXElement> ChromeExplorer::findFirstElement(const QString& role, const AXElement& element) const
{
    return firstBelow(m_reader, role, element, 0, {});
}

std::optional<AXElement> ChromeExplorer::chromeApplicationElement() const
{
    for (const RunningApplication& app : m_running) {
        // The first running application with Chrome's bundle identifier is used.
        if (app.bundleIdentifier == QLatin1String(kBundleId)) return m_ax.application(app.pid);
    }
    tlog(QStringLiteral("Chrome is not running"));
    return std::nullopt;
}

} // namespace tarrow
