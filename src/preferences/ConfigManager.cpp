/*
 * Fetches remote settings from the backend's app_config table in one coroutine and applies the
 * product_hunt flag. Request failures are logged with the host only, and undecodable replies fall
 * back to the defaults. Every path ends in setLoaded, and the setters emit only on a real change.
 */
#include "preferences/ConfigManager.h"

#include "models/JsonReader.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"

#include <QPointer>

namespace tarrow {

namespace {

const QString kProductHuntKey = QStringLiteral("product_hunt");

struct ConfigItem
{
    QString key;
    QString value;
};

// Both keys required and not null; one bad row fails the whole reply.
std::vector<ConfigItem> decodeRows(const Json& body)
{
    if (!body.is_array()) throw DecodeError(QStringLiteral("expected an array"));
    std::vector<ConfigItem> rows;
    for (const Json& object : body) {
        JsonReader r(object);
        rows.push_back({r.required<QString>("key"), r.required<QString>("value")});
    }
    return rows;
}

} // namespace

ConfigManager::ConfigManager(BackendClient& client, QObject* parent) : QObject(parent), m_client(client) {}

void ConfigManager::setProductHunt(bool value)
{
    if (m_productHunt == value) return;
    m_productHunt = value;
    Q_EMIT productHuntChanged();
}

void ConfigManager::setLoaded()
{
    if (m_isLoaded) return;
    m_isLoaded = true;
    Q_EMIT isLoadedChanged();
}

QCoro::Task<> ConfigManager::loadConfig()
{
    // The coroutine can outlive this object across the co_await, so each step after resuming
    // checks self before touching members.
    QPointer<ConfigManager> self(this);
    const QStringList keys{kProductHuntKey};
    // body stays a default Json when the request fails with a decoding error; undecodable keeps
    // decodeRows from ever seeing it.
    Json body;
    bool undecodable = false;
    try {
        auto query = m_client.from(QStringLiteral("app_config"))
                         .select(QStringLiteral("key, value"))
                         .in(QStringLiteral("key"), keys);
        body = co_await query.execute();
    } catch (const BackendError& e) {
        // A backend decoding failure joins the same path as a reply that decodeRows rejects.
        if (e.code() == QLatin1String(BackendError::decodingCode)) {
            undecodable = true;
        } else {
            if (!self) co_return;
            // The host only: the address could carry more than the reader needs.
            tlog(QStringLiteral("❌ Error loading config from %1: %2")
                     .arg(m_client.config().baseUrl.host(), e.localizedDescription()));
            setLoaded();
            co_return;
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        tlog(QStringLiteral("❌ Error loading config from %1: %2")
                 .arg(m_client.config().baseUrl.host(), QString::fromUtf8(e.what())));
        setLoaded();
        co_return;
    }
    // Reached after a successful await or a decoding error; both paths need the object alive.
    if (!self) co_return;
    std::vector<ConfigItem> rows;
    if (!undecodable) {
        try {
            rows = decodeRows(body);
        } catch (const std::exception&) {
            undecodable = true;
        }
    }
    if (undecodable) {
        tlog(QStringLiteral("⚠️ Failed to parse config, using defaults"));
        setLoaded();
        co_return;
    }
    // Only the exact texts "true" and "false" apply; any other value leaves the flag as it was,
    // and among duplicate rows the last valid one wins.
    for (const ConfigItem& row : rows) {
        if (row.key != kProductHuntKey) continue;
        if (row.value == QLatin1String("true"))
            setProductHunt(true);
        else if (row.value == QLatin1String("false"))
            setProductHunt(false);
    }
    setLoaded();
}

} // namespace tarrow
