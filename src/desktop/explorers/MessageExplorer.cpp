/*
 * Reads the application's attribute names, retrying up to kAttempts times with kRetryMs sleeps in
 * between. It then takes the first element of AXWindows, or else AXMainWindow, and hands that
 * window to exploreWindow. exploreWindow gathers all the window's text, tags the names in it and
 * adds the contact taken from the title. m_properNouns is cleared by explore and grows through
 * exploreWindow, so exploreWindow called alone adds to the names left from before.
 */
#include "desktop/explorers/MessageExplorer.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

MessageExplorer::MessageExplorer(Accessibility& accessibility, AXReader reader, NameExtractor names,
                                 Sleep sleep)
    : m_ax(accessibility), m_reader(std::move(reader)), m_names(std::move(names)), m_sleep(std::move(sleep))
{
}

ExplorerResult MessageExplorer::explore(qint32 pid)
{
    tlog(QStringLiteral("🔍 Exploring Messages app..."));
    m_properNouns.clear();
    const AXElement app = m_ax.application(pid);
    bool reachable = false;
    // The loop ends at the first success. A failed attempt sleeps even when it is the last one, so
    // three failures cost three reads and 1500 ms of sleep. A stopped reader or a null application
    // counts as a failure.
    for (int attempt = 0; attempt < kAttempts && !reachable; ++attempt) {
        QStringList names;
        reachable =
            !m_reader.stopped() && !app.isNull() && app.node()->attributeNames(names) == AXError::success;
        if (!reachable) {
            tlog(QStringLiteral("⚠️ Failed to access attributes, retrying..."));
            if (m_sleep) m_sleep(kRetryMs);
        }
    }
    if (!reachable) return {};

    const AXResult windows = m_reader.read(app, QStringLiteral("AXWindows"));
    // A read error returns empty at once, without trying AXMainWindow. A successful read with an
    // empty list or a non-list value falls through to AXMainWindow below.
    if (windows.error != AXError::success) {
        tlog(QStringLiteral("❌ Could not find Messages windows"));
        return {};
    }
    // get_if yields null when the value is not a list of elements.
    const auto* list = std::get_if<QList<AXElement>>(&windows.value);
    if (list && !list->isEmpty()) {
        tlog(QStringLiteral("✅ Found %1 Messages windows").arg(list->size()));
        ExplorerResult result = exploreWindow(list->first());
        tlog(QStringLiteral("\n📊 Messages Summary:"));
        tlog(QStringLiteral("  📝 Found %1 proper nouns/names").arg(m_properNouns.size()));
        if (!m_properNouns.isEmpty()) {
            // Names are dictated context: only their count reaches the log.
            tlog(QStringLiteral("\n  📝 Names included in result (sample): %1 shown")
                     .arg(std::min<qsizetype>(5, m_properNouns.size())));
            if (m_properNouns.size() > 5)
                tlog(QStringLiteral("    ... plus %1 more names").arg(m_properNouns.size() - 5));
        }
        tlog(QStringLiteral(
            "\n✅ All names and proper nouns are included in the 'glossary' field of the result."));
        return result;
    }
    // The summary logs above run only on the window-list path.
    if (const auto main = m_reader.element(app, QStringLiteral("AXMainWindow"))) return exploreWindow(*main);
    tlog(QStringLiteral("❌ No Messages windows found"));
    return {};
}

ExplorerResult MessageExplorer::exploreWindow(const AXElement& window)
{
    const QString title =
        m_reader.string(window, QStringLiteral("AXTitle")).value_or(QStringLiteral("Untitled"));
    tlog(QStringLiteral("🪟 Messages window: ") + Logger::redacted(title));
    // This uses the default depth and showingOnly false, so text from hidden tabs and closed menus
    // is included.
    const QString text = walks::allText(m_reader, window);
    tlog(QStringLiteral("📝 Extracted %1 characters of text").arg(text.size()));
    if (m_names) walks::appendNew(m_properNouns, m_names(text));
    tlog(QStringLiteral("🔍 First pass proper noun extraction complete"));
    ExplorerResult result{{QStringLiteral("windowTitle"), title}, {QStringLiteral("text"), text}};
    const auto contact = contactFromTitle(title);
    if (contact) {
        tlog(QStringLiteral("👤 Current contact: ") + Logger::redacted(*contact));
        // The contact is appended last, unless the tagger already found the same string.
        if (!m_properNouns.contains(*contact)) {
            m_properNouns.append(*contact);
            tlog(QStringLiteral("  📝 Added contact name as proper noun: ") + Logger::redacted(*contact));
        }
        result.insert(QStringLiteral("currentContact"), *contact);
    }
    result.insert(QStringLiteral("glossary"), m_properNouns);
    return result;
}

std::optional<QString> MessageExplorer::contactFromTitle(const QString& title)
{
    // "Untitled" is the fallback that exploreWindow uses for a missing title, so it yields no
    // contact, like an empty title or the app name. Any other title is returned unchanged as the
    // contact.
    if (title.isEmpty() || title == QLatin1String("Messages") || title == QLatin1String("Untitled"))
        return std::nullopt;
    return title;
}

} // namespace tarrow
