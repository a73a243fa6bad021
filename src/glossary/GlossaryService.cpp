/*
 * Keeps the signed-in user's glossary in memory and in the glossary column of that user's row in
 * the users table. When a session starts (at construction if one is already running, otherwise on
 * appSessionStarted), the list is cleared, the local manual terms are migrated once, and then the
 * server list is loaded. Ending the session clears the list. m_loadedUser records whose list is
 * held, and canChange allows changes only while that user is the session's user.
 */
#include "glossary/GlossaryService.h"

#include "account/ErrorText.h"
#include "account/SessionManager.h"
#include "glossary/GlossaryPreferences.h"
#include "glossary/StoredEntry.h"
#include "models/JsonReader.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UserDefaults.h"

#include <QPointer>
#include <QSet>

namespace tarrow {

namespace {
// "2025-01-31T09:15:00Z": the date an entry was added, without fractional seconds.
QString dateAdded(const QDateTime& now)
{
    // Converting to UTC first makes the string end in Z whatever the local time zone.
    return now.toUTC().toString(Qt::ISODate);
}

GlossaryItem fromServer(const ServerGlossaryItem& entry)
{
    // Each entry read from the server is given the manual tag.
    return glossaryItemFromStored(entry.id, entry.term, entry.replacementTerm, entry.isReplacement,
                                  GlossaryItemTag::manual);
}

ServerGlossaryItem toServer(const GlossaryItem& item, const QDateTime& now)
{
    // The added date is the time of the upload, not of the item's creation, so each upload
    // restamps every entry.
    return {json::uuidString(item.id), item.term, dateAdded(now), item.isReplacement, item.replacementTerm};
}

} // namespace

GlossaryService::GlossaryService(BackendClient& backend, SessionManager& session, GlossaryPreferences& local,
                                 UserDefaults& defaults, Clock& clock, QObject* parent)
    : QObject(parent), m_backend(backend), m_session(session), m_local(local), m_defaults(defaults),
      m_clock(clock)
{
    connect(&session, &SessionManager::appSessionStarted, this, [this] {
        // Clearing before the load means the previous user's list is gone before the new user's
        // fetch begins.
        clearForNewUser();
        [[maybe_unused]] auto run = migrateThenLoad();
    });
    connect(&session, &SessionManager::appSessionEnded, this, &GlossaryService::clearForNewUser);
    // Until a session starts, the user's id is unknown and there is nothing to load.
    if (session.sessionStarted()) {
        [[maybe_unused]] auto run = migrateThenLoad();
    }
}

QCoro::Task<> GlossaryService::migrateThenLoad()
{
    // The QPointer becomes null if the service is destroyed while the migration is suspended, and
    // the load is then skipped.
    QPointer<GlossaryService> self(this);
    co_await migrateLocalGlossary();
    if (self) co_await loadFromServer();
}

void GlossaryService::clearForNewUser()
{
    m_loadedUser.reset();
    // Emptying m_loadedUser makes canChange false until the next successful load.
    ++m_generation;
    setItems({});
}

void GlossaryService::setItems(std::vector<GlossaryItem> items)
{
    m_items = std::move(items);
    Q_EMIT glossaryItemsChanged();
}

bool GlossaryService::canChange() const
{
    // False before any load, and also when the session's user differs from the user whose list was
    // loaded.
    return m_loadedUser && *m_loadedUser == m_session.userId();
}

QCoro::Task<std::vector<ServerGlossaryItem>> GlossaryService::fetchServerGlossary(QUuid userId)
{
    BackendQuery query = m_backend.from(QStringLiteral("users"));
    query.select(QStringLiteral("glossary")).eq(QStringLiteral("id"), json::uuidString(userId)).single();
    const Json row = co_await query.execute();
    JsonReader reader(row);
    std::vector<ServerGlossaryItem> items;
    // A row without the glossary key yields an empty list; a value there that is not an array
    // throws.
    if (!reader.has("glossary")) co_return items;
    const Json& array = row.at("glossary");
    if (!array.is_array()) throw DecodeError(QStringLiteral("\"glossary\" is not an array"));
    for (const auto& element : array)
        items.push_back(ServerGlossaryItem::fromJson(element));
    co_return items;
}

QCoro::Task<> GlossaryService::uploadServerGlossary(QUuid userId, std::vector<ServerGlossaryItem> items)
{
    Json array = Json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    Json body = Json::object();
    body["glossary"] = std::move(array);
    body["glossary_updated_at"] = json::isoDateTime(m_clock.now());
    BackendQuery query = m_backend.from(QStringLiteral("users"));
    query.update(std::move(body)).eq(QStringLiteral("id"), json::uuidString(userId));
    const Json rows = co_await query.execute();
    // An update that matched no row stored nothing: that is a failure, not a success.
    if (!rows.is_array() || rows.empty()) throw RuntimeError(QStringLiteral("No user row was updated."));
}

std::vector<ServerGlossaryItem> GlossaryService::serverForm() const
{
    std::vector<ServerGlossaryItem> out;
    for (const auto& item : m_items)
        out.push_back(toServer(item, m_clock.now()));
    return out;
}

QCoro::Task<> GlossaryService::uploadCurrent()
{
    return uploadServerGlossary(m_session.userId(), serverForm());
}

QCoro::Task<> GlossaryService::migrateLocalGlossary()
{
    // The key is the same for every user, so once it is set the migration never runs again on this
    // machine.
    if (m_defaults.boolValue(migrationKey())) co_return;
    std::vector<GlossaryItem> manual;
    for (const auto& item : m_local.glossaryItems())
        if (item.tag == GlossaryItemTag::manual) manual.push_back(item);
    if (manual.empty()) {
        m_defaults.setValue(migrationKey(), true);
        co_return;
    }
    const QUuid user = m_session.userId();
    QPointer<GlossaryService> self(this);
    std::vector<ServerGlossaryItem> merged;
    try {
        merged = co_await fetchServerGlossary(user);
    } catch (...) {
        co_return; // tried again at the next start
    }
    if (!self) co_return;
    // Terms are compared case-insensitively, so a local "Tarrow" is skipped when the server has
    // "tarrow". Server entries stay as they are, and new ones are appended.
    QSet<QString> known;
    for (const auto& entry : merged)
        known.insert(entry.term.toLower());
    for (const auto& item : manual)
        if (!known.contains(item.term.toLower())) merged.push_back(toServer(item, m_clock.now()));
    try {
        // On a failed upload the flag stays unset, and the whole merge is redone at the next
        // session start.
        co_await uploadServerGlossary(user, std::move(merged));
    } catch (...) {
        co_return;
    }
    if (self) m_defaults.setValue(migrationKey(), true);
}

QCoro::Task<> GlossaryService::loadFromServer()
{
    const QUuid user = m_session.userId();
    QPointer<GlossaryService> self(this);
    std::vector<ServerGlossaryItem> stored;
    try {
        stored = co_await fetchServerGlossary(user);
    } catch (...) {
        tlog(QStringLiteral("❌ Failed to load glossary from server: ") +
             describeException(std::current_exception()));
        co_return;
    }
    // The user changed while the list was on its way: it is not this user's list.
    if (!self || m_session.userId() != user) co_return;
    std::vector<GlossaryItem> items;
    for (const auto& entry : stored)
        items.push_back(fromServer(entry));
    // The generation and m_loadedUser are set before setItems, so listeners of
    // glossaryItemsChanged already see isLoaded() true.
    ++m_generation;
    m_loadedUser = user;
    tlog(QStringLiteral("Loaded %1 glossary items from server").arg(items.size()));
    setItems(std::move(items));
}

} // namespace tarrow
