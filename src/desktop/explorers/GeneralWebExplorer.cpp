/*
 * Takes an application's focused window, uses a web area under it when the short search finds one
 * (otherwise the window itself), tags the names in that element's text and returns the window
 * title with those names. m_properNouns is cleared at the start of each explore and filled only by
 * extractProperNouns.
 */
#include "desktop/explorers/GeneralWebExplorer.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

GeneralWebExplorer::GeneralWebExplorer(Accessibility& accessibility, AXReader reader, NameExtractor names)
    : m_ax(accessibility), m_reader(std::move(reader)), m_names(std::move(names))
{
}

ExplorerResult GeneralWebExplorer::explore(qint32 pid)
{
    m_properNouns.clear();
    const auto window = m_reader.element(m_ax.application(pid), QStringLiteral("AXFocusedWindow"));
    if (!window) {
        tlog(QStringLiteral("❌ No focused window found in Chrome."));
        return {};
    }
    const QString title =
        m_reader.string(*window, QStringLiteral("AXTitle")).value_or(QStringLiteral("Untitled"));
    // With kWebAreaSearchDepth 1, both searches test only the window itself, so the root is the
    // window unless the window is itself the web area.
    const AXElement root = findWebArea(*window, kWebAreaSearchDepth).value_or(*window);
    extractProperNouns(walks::allText(m_reader, root, kTextDepth));
    return {{QStringLiteral("windowTitle"), title}, {QStringLiteral("glossary"), m_properNouns}};
}

std::optional<AXElement> GeneralWebExplorer::findWebArea(const AXElement& window, int maxDepth) const
{
    const auto areas = walks::withRoles(m_reader, window, {QStringLiteral("AXWebArea")}, maxDepth);
    // A role match is preferred over a description match.
    if (!areas.isEmpty()) return areas.first();
    const auto described = walks::withDescriptions(
        m_reader, window, {QStringLiteral("web content"), QStringLiteral("HTML content")}, maxDepth);
    if (!described.isEmpty()) return described.first();
    return std::nullopt;
}

void GeneralWebExplorer::extractProperNouns(const QString& text)
{
    // Without a name extractor, the glossary stays empty.
    if (!m_names) return;
    walks::appendNew(m_properNouns, filterTaggedNames(m_names(text)));
}

QStringList filterTaggedNames(const QStringList& tagged)
{
    QStringList out;
    for (const QString& name : tagged) {
        // The tagger's placeholder tags are dropped, and later repeats of a name are skipped.
        if (name == QLatin1String("OtherWord") || name == QLatin1String("Other")) continue;
        if (!out.contains(name)) out.append(name);
    }
    return out;
}

} // namespace tarrow
