/*
 * Keeps the current team's shared dictionary in m_items as team-tagged glossary items, following
 * the session's team id. loadTeamGlossary reads the team row and replaces the list unless the team
 * changed meanwhile. Adds and deletes take a turn on m_writeTurns, fetch the stored array fresh,
 * edit it, write it back whole and reload before releasing the turn. A read ends in entries, no
 * dictionary (an empty list) or failure (nullopt), and failure blocks any write.
 */
#include "glossary/TeamGlossaryPreferences.h"

#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "glossary/StoredEntry.h"
#include "models/JsonReader.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

namespace {
// Ids that addTeamItem writes ("dict-" plus a number) are not UUID text, so such entries get a
// fresh QUuid at each load; a listed id names an entry only until the next reload.
GlossaryItem toGlossaryItem(const TeamDictionaryItem& entry)
{
    return glossaryItemFromStored(entry.id, entry.term, entry.replacementTerm, entry.isReplacement,
                                  GlossaryItemTag::team);
}

// The first row's "shared_dictionary"; nullopt when there is no row or the column is missing or null.
std::optional<std::vector<TeamDictionaryItem>> decodeRows(const Json& rows)
{
    // Only the first row counts; a non-array reply or one malformed element throws, failing the
    // whole read rather than dropping that entry.
    if (!rows.is_array()) throw DecodeError(QStringLiteral("expected rows"));
    if (rows.empty()) return std::nullopt;
    JsonReader row(rows.front());
    if (!row.has("shared_dictionary")) return std::nullopt;
    std::vector<TeamDictionaryItem> items;
    const Json& array = rows.front().at("shared_dictionary");
    if (!array.is_array()) throw DecodeError(QStringLiteral("\"shared_dictionary\" is not an array"));
    for (const auto& element : array)
        items.push_back(TeamDictionaryItem::fromJson(element));
    return items;
}
} // namespace

TeamGlossaryPreferences::TeamGlossaryPreferences(BackendClient& backend, SessionManager& session,
                                                 Clock& clock, QObject* parent)
    : QObject(parent), m_backend(backend), m_session(session), m_clock(clock)
{
    connect(&session, &SessionManager::teamChanged, this, &TeamGlossaryPreferences::followTeamId);
    // Called once directly so the team set at construction loads without waiting for a signal.
    followTeamId();
}

void TeamGlossaryPreferences::followTeamId()
{
    const auto team = m_session.teamId();
    // The policy flags share the signal; only a new team id means a new dictionary.
    if (m_following && team == m_followedTeam) return;
    // m_following is false only before the first call, so that call always acts, publishing an
    // empty list when there is no team.
    m_following = true;
    m_followedTeam = team;
    if (!team) {
        setItems({});
        return;
    }
    // Started without being awaited; its result reaches the list only through loadTeamGlossary's
    // own setItems.
    [[maybe_unused]] auto load = loadTeamGlossary(*team);
}

void TeamGlossaryPreferences::setItems(std::vector<GlossaryItem> items)
{
    m_items = std::move(items);
    Q_EMIT teamGlossaryItemsChanged();
}

QCoro::Task<std::optional<std::vector<TeamDictionaryItem>>>
TeamGlossaryPreferences::selectDictionary(QUuid teamId)
{
    BackendQuery query = m_backend.from(QStringLiteral("teams"));
    query.select(QStringLiteral("shared_dictionary"))
        .eq(QStringLiteral("id"), json::uuidString(teamId))
        .limit(1);
    const Json rows = co_await query.execute();
    co_return decodeRows(rows);
}

QCoro::Task<> TeamGlossaryPreferences::loadTeamGlossary(QUuid teamId)
{
    QPointer<TeamGlossaryPreferences> self(this);
    std::optional<std::vector<TeamDictionaryItem>> stored;
    bool failed = false;
    try {
        stored = co_await selectDictionary(teamId);
    } catch (...) {
        failed = true;
        tlog(QStringLiteral("Failed to load team glossary: ") + describeException(std::current_exception()));
    }
    // A load for a team the user has left meanwhile must not show that team's entries.
    if (!self || m_session.teamId() != teamId) co_return;
    // Set only for a load whose result is kept; a missing row or column gives an empty list, not a
    // failure.
    m_lastLoadFailed = failed;
    if (failed || !stored) {
        setItems({});
        co_return;
    }
    std::vector<GlossaryItem> items;
    for (const auto& entry : *stored)
        items.push_back(toGlossaryItem(entry));
    setItems(std::move(items));
    tlog(QStringLiteral("Loaded %1 team glossary items").arg(stored->size()));
}

QCoro::Task<std::optional<std::vector<TeamDictionaryItem>>>
TeamGlossaryPreferences::fetchCurrentTeamDictionary(QUuid teamId)
{
    try {
        auto stored = co_await selectDictionary(teamId);
        // A missing row or column becomes an empty array, so the first add creates the dictionary;
        // only a read error gives nullopt, and callers then write nothing.
        co_return stored.value_or(std::vector<TeamDictionaryItem>{});
    } catch (...) {
        tlog(QStringLiteral("Failed to get current dictionary: ") +
             describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> TeamGlossaryPreferences::writeDictionary(QUuid teamId, std::vector<TeamDictionaryItem> items)
{
    Json array = Json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    Json body = Json::object();
    body["shared_dictionary"] = std::move(array);
    BackendQuery query = m_backend.from(QStringLiteral("teams"));
    query.update(std::move(body)).eq(QStringLiteral("id"), json::uuidString(teamId));
    const Json rows = co_await query.execute();
    // The update replaces the whole column; an empty or non-array reply is taken as no matching
    // row and throws, so the caller counts the write as failed.
    if (!rows.is_array() || rows.empty()) throw RuntimeError(QStringLiteral("No team row was updated."));
}

bool TeamGlossaryPreferences::teamTermExists(const QString& term) const
{
    const QString lowered = term.toLower();
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const GlossaryItem& i) { return i.term.toLower() == lowered; });
}

QCoro::Task<bool> TeamGlossaryPreferences::addTeamItem(QString term, std::optional<QString> replacementTerm,
                                                       bool isReplacement)
{
    const auto team = m_session.teamId();
    if (!team || teamTermExists(term)) co_return false;
    QPointer<TeamGlossaryPreferences> self(this);
    co_await m_writeTurns.take();
    bool written = false;
    // The list is now as the change before left it: the term may have arrived, the team changed.
    if (m_session.teamId() == team && !teamTermExists(term)) {
        auto current = co_await fetchCurrentTeamDictionary(*team);
        if (self && current) {
            // Id is "dict-" plus the clock's milliseconds, bumped until no stored entry has it: if
            // "dict-5000" exists, "dict-5001" is tried next.
            qint64 ms = m_clock.now().toMSecsSinceEpoch();
            auto taken = [&](const QString& id) {
                return std::any_of(current->begin(), current->end(),
                                   [&](const TeamDictionaryItem& e) { return e.id == id; });
            };
            while (taken(QStringLiteral("dict-") + QString::number(ms)))
                ++ms;
            current->push_back(
                {QStringLiteral("dict-") + QString::number(ms), term, isReplacement, replacementTerm});
            try {
                co_await writeDictionary(*team, std::move(*current));
                written = true;
            } catch (...) {
                tlog(QStringLiteral("Failed to add team item: ") +
                     describeException(std::current_exception()));
            }
            // Reloading before the turn is released lets the next queued change see this entry in
            // m_items.
            if (self && written) co_await loadTeamGlossary(*team);
        }
    }
    // Skipped once the object is gone, since m_writeTurns went with it; every other path after
    // take() reaches this line.
    if (self) m_writeTurns.finish();
    co_return written;
}

QCoro::Task<bool> TeamGlossaryPreferences::deleteTeamItem(QUuid id)
{
    const auto team = m_session.teamId();
    if (!team) co_return false;
    QPointer<TeamGlossaryPreferences> self(this);
    // The entry to remove is the one listed now; the write waits for earlier changes.
    std::optional<GlossaryItem> target;
    auto listed =
        std::find_if(m_items.begin(), m_items.end(), [&](const GlossaryItem& i) { return i.id == id; });
    // Copied before waiting, because a reload meanwhile can give entries new ids that no longer
    // match id.
    if (listed != m_items.end()) target = *listed;
    co_await m_writeTurns.take();
    bool written = false;
    if (m_session.teamId() == team) {
        auto current = co_await fetchCurrentTeamDictionary(*team);
        if (self && current) {
            // Matched by content because stored ids differ from listed ones; every stored entry
            // equal in term, replacement and kind is removed. With no target, the array is written
            // back as read.
            if (target)
                std::erase_if(*current, [&](const TeamDictionaryItem& e) {
                    return e.term == target->term && e.replacementTerm == target->replacementTerm &&
                           e.isReplacement == target->isReplacement;
                });
            try {
                co_await writeDictionary(*team, std::move(*current));
                written = true;
            } catch (...) {
                tlog(QStringLiteral("Failed to delete team item: ") +
                     describeException(std::current_exception()));
            }
            if (self && written) co_await loadTeamGlossary(*team);
        }
    }
    if (self) m_writeTurns.finish();
    co_return written;
}

QCoro::Task<> TeamGlossaryPreferences::refreshTeamGlossary()
{
    const auto team = m_session.teamId();
    if (!team) {
        // Without a team, no load counts as failed.
        m_lastLoadFailed = false;
        setItems({});
        co_return;
    }
    co_await loadTeamGlossary(*team);
}

QStringList TeamGlossaryPreferences::enabledTeamTerms() const
{
    QStringList terms;
    // Loaded team items are always created enabled, so this yields every term.
    for (const auto& item : m_items)
        if (item.isEnabled) terms << item.term;
    return terms;
}

QMap<QString, QString> TeamGlossaryPreferences::enabledTeamReplacements() const
{
    QMap<QString, QString> replacements;
    // Keyed by term: QMap::insert replaces on a repeated term, so the last such entry wins, and
    // the map iterates in key order.
    for (const auto& item : m_items)
        if (item.isEnabled && item.isReplacement && item.replacementTerm)
            replacements.insert(item.term, *item.replacementTerm);
    return replacements;
}

} // namespace tarrow
