/*
 * Reads Slack's sidebar names in three steps that share the public lists, which are cleared at
 * each explore. First, findSidebar walks the window looking for elements whose description or
 * title mentions the sidebar, or Home groups, and collectSidebarText appends each subtree's value
 * and title strings to collectedText. Next, parseCollectedText runs a small state machine over the
 * trimmed lines, sorting them into channels and directMessages with section headings switching the
 * state. Finally, formattedDirectMessages joins names that were split at commas into one entry
 * each.
 */
#include "desktop/explorers/SlackExplorer.h"

#include "platform/foundation/Logger.h"

namespace tarrow {

namespace {
QString trimmedLine(const QString& line)
{
    return line.trimmed();
}
} // namespace

SlackExplorer::SlackExplorer(Accessibility& accessibility, AXReader reader)
    : m_ax(accessibility), m_reader(std::move(reader))
{
}

ExplorerResult SlackExplorer::explore(qint32 pid)
{
    // The walks and the parser only append, so these lists must be emptied before each run.
    collectedText.clear();
    channels.clear();
    directMessages.clear();
    const AXElement app = m_ax.application(pid);
    std::optional<AXElement> window;
    const auto windows = m_reader.elements(app, QStringLiteral("AXWindows"));
    const bool fromList = windows && !windows->isEmpty();
    if (fromList) {
        window = windows->first();
    } else if (auto main = m_reader.element(app, QStringLiteral("AXMainWindow"))) {
        tlog(QStringLiteral("✅ Found Slack main window"));
        window = main;
    } else {
        tlog(QStringLiteral("❌ No Slack windows found"));
        return {};
    }
    // `visited` is passed by value, so each branch gets its own copy of its ancestors only, and a
    // subtree reachable twice is read twice.
    findSidebar(*window, {}, 0);
    parseCollectedText();
    ExplorerResult result{{QStringLiteral("channels"), channels},
                          {QStringLiteral("dms"), formattedDirectMessages()}};
    if (fromList)
        tlog(QStringLiteral("Results is: %1 channels, %2 direct messages")
                 .arg(channels.size())
                 .arg(result.value(QStringLiteral("dms")).toStringList().size()));
    return result;
}

void SlackExplorer::findSidebar(const AXElement& element, QSet<AXElement> visited, int depth)
{
    // The test is depth > kMaxDepth, so depths 0 through 99 are read.
    if (depth > kMaxDepth || visited.contains(element) || m_reader.stopped()) return;
    visited.insert(element);
    const QString role =
        m_reader.string(element, QStringLiteral("AXRole")).value_or(QStringLiteral("unknown role"));
    const QString description = m_reader.string(element, QStringLiteral("AXDescription")).value_or(QString());
    const QString title = m_reader.string(element, QStringLiteral("AXTitle")).value_or(QString());
    const QString sidebar = QStringLiteral("sidebar");
    // The match is case-sensitive: "Sidebar" does not match. The walk still descends below a
    // matched element, so a nested match collects its text a second time.
    if (description.contains(sidebar) || title.contains(sidebar)) {
        collectSidebarText(element, {}, 0);
    } else if (role == QLatin1String("AXGroup") &&
               (title.contains(QLatin1String("Home")) || description.contains(QLatin1String("Home")))) {
        collectSidebarText(element, {}, 0);
    }
    for (const AXElement& child : m_reader.children(element))
        findSidebar(child, visited, depth + 1);
}

void SlackExplorer::collectSidebarText(const AXElement& element, QSet<AXElement> visited, int depth)
{
    if (depth > kMaxDepth || visited.contains(element) || m_reader.stopped()) return;
    visited.insert(element);
    // The value comes before the title for each element, and empty strings are skipped.
    for (const char* name : {"AXValue", "AXTitle"}) {
        const auto text = m_reader.string(element, QString::fromLatin1(name));
        if (text && !text->isEmpty()) collectedText.append(*text);
    }
    for (const AXElement& child : m_reader.children(element))
        collectSidebarText(child, visited, depth + 1);
}

void SlackExplorer::parseCollectedText()
{
    // Sidebar texts are channel and people names: only their count reaches the log.
    tlog(QStringLiteral("=== All Collected Text === (%1 lines)").arg(collectedText.size()));
    // The three flags mark the section being read. `pending` holds a direct-message name that is
    // still being joined across lines ending in a comma.
    bool inChannels = false, inExternal = false, inDirect = false;
    int channelHeadings = 0;
    QString pending;

    // The lines "Ann," then "Bob" first make pending "Ann, " and then append "Ann, Bob". A line
    // that starts with a comma extends the last entry, or the pending text, or else starts a new
    // entry.
    auto directMessage = [&](const QString& line) {
        if (line == QLatin1String("Direct messages") || line == QLatin1String("Invite people") ||
            line == QLatin1String("you"))
            return;
        if (line.startsWith(QLatin1Char(','))) {
            if (!directMessages.isEmpty())
                directMessages.last() += line;
            else if (!pending.isEmpty())
                pending += line;
            else
                directMessages.append(line);
        } else if (line.endsWith(QLatin1Char(','))) {
            pending += line + QLatin1Char(' ');
        } else if (!pending.isEmpty()) {
            pending += line;
            directMessages.append(pending.trimmed());
            pending.clear();
        } else {
            directMessages.append(line);
        }
    };
    // inDirect can still be set here, because a second Channels heading after "Direct messages"
    // turns on inChannels without clearing it. In that case the line is also taken as a direct
    // message.
    auto channel = [&](const QString& line) {
        if (line != QLatin1String("Channels") && line != QLatin1String("Add channels")) channels.append(line);
        inChannels = true;
        inExternal = false;
        if (inDirect) directMessage(line);
    };
    auto external = [&](const QString& line) {
        if (line != QLatin1String("External Connections") && line != QLatin1String("Add external people"))
            channels.append(line);
        inExternal = true;
        inDirect = false;
    };
    // Outside the external and direct sections, all flags are cleared and the line is dropped.
    auto nonChannel = [&](const QString& line) {
        if (inExternal) {
            inChannels = false;
            external(line);
        } else if (inDirect) {
            inChannels = false;
            inExternal = false;
            directMessage(line);
        } else {
            inChannels = inExternal = inDirect = false;
        }
    };
    auto other = [&](const QString& line) {
        if (inChannels)
            channel(line);
        else
            nonChannel(line);
    };

    for (const QString& raw : collectedText) {
        const QString line = trimmedLine(raw);
        if (line.isEmpty()) continue;
        // Only the second "Channels" heading opens the channel list. The first heading goes
        // through `other` and is usually dropped. For example, "Channels", "Home", "Channels",
        // "general" puts only "general" in channels.
        if (line == QLatin1String("Channels")) {
            ++channelHeadings;
            if (channelHeadings == 2) {
                inChannels = true;
                inExternal = false;
            } else {
                other(line);
            }
        } else if (line == QLatin1String("Add channels")) {
            // Outside the external and direct sections, this clears every flag, which ends the
            // channel list.
            nonChannel(line);
        } else if (line == QLatin1String("Direct messages")) {
            inDirect = true;
            inChannels = inExternal = false;
        } else if (line == QLatin1String("External Connections")) {
            inExternal = true;
            inChannels = inDirect = false;
        } else if (line == QLatin1String("Add external people")) {
            // Inside the channel list, this heading is filtered out by `channel` and the list
            // stays open.
            if (inChannels) {
                inExternal = false;
                channel(line);
            } else {
                nonChannel(line);
            }
        } else if (line == QLatin1String("Apps")) {
            // "Apps" closes every section and first flushes a half-joined name.
            if (!pending.isEmpty()) {
                directMessages.append(pending.trimmed());
                pending.clear();
            }
            inChannels = inExternal = inDirect = false;
        } else {
            other(line);
        }
    }
    // A name still pending when the lines end without an "Apps" line is not added.
    mergeContinuationLines();
}

void SlackExplorer::mergeContinuationLines()
{
    for (qsizetype i = 0; i < directMessages.size(); ++i) {
        // The while loop folds several continuations: ["Ann", ",Bob", ",Cy"] becomes
        // ["Ann,Bob,Cy"]. Removing an entry shifts the next one into i+1, which is then checked
        // again.
        while (i + 1 < directMessages.size() && directMessages[i + 1].startsWith(QLatin1Char(','))) {
            directMessages[i] += directMessages[i + 1];
            directMessages.removeAt(i + 1);
        }
    }
}

QStringList SlackExplorer::formattedDirectMessages() const
{
    QStringList items;
    QString current;
    bool started = false;
    QString previous;
    auto finish = [&] {
        if (!current.isEmpty()) items.append(current);
        current.clear();
    };
    for (const QString& raw : directMessages) {
        QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        // A leading "- " bullet is stripped before the comma tests.
        if (entry.startsWith(QLatin1String("- "))) entry = entry.mid(2);
        // A new item starts unless the previous entry ended with a comma.
        if (!started || !previous.endsWith(QLatin1Char(','))) {
            if (started) finish();
            current = entry;
            started = true;
        } else if (entry.startsWith(QLatin1Char(','))) {
            // After "Ann,", the entry ",Cy" gives "Ann,,Cy", which the clean-up below turns into
            // "Ann,Cy".
            current += entry;
        } else {
            current += QLatin1Char(' ') + entry;
        }
        previous = entry;
    }
    if (started) finish();
    for (QString& item : items) {
        item.replace(QStringLiteral(" ,"), QStringLiteral(","));
        item.replace(QStringLiteral(",,"), QStringLiteral(","));
        // A trailing comma left from a name that was never continued is removed.
        if (item.endsWith(QLatin1Char(','))) item.chop(1);
    }
    return items;
}

} // namespace tarrow
