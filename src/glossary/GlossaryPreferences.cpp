/*
 * Loads the local glossary, a JSON array of GlossaryItem objects, when the store is constructed.
 * When the load does not report Loaded, it falls back to two default items and saves them to disk.
 * Each path that replaces the list emits glossaryItemsChanged. When a team store is given, its
 * change signal is forwarded to that same signal.
 */
#include "glossary/GlossaryPreferences.h"

#include "glossary/TeamGlossaryPreferences.h"
#include "models/JsonReader.h"
#include "platform/foundation/Logger.h"
#include "preferences/JsonFileStore.h"

#include <QDir>

namespace tarrow {

namespace {
using Items = std::vector<GlossaryItem>;

Items decodeItems(const Json& array)
{
    // Any top level other than an array is a DecodeError; the elements keep their order from the
    // file.
    if (!array.is_array()) throw DecodeError(QStringLiteral("expected an array"));
    Items items;
    for (const auto& element : array)
        items.push_back(GlossaryItem::fromJson(element));
    return items;
}

GlossaryItem defaultItem(const QString& term)
{
    GlossaryItem item;
    // Each default gets a fresh random id; all other fields keep GlossaryItem's defaults.
    item.id = QUuid::createUuid();
    item.term = term;
    return item;
}
} // namespace

GlossaryPreferences::GlossaryPreferences(QString preferencesDir, TeamGlossaryPreferences* team,
                                         QObject* parent)
    : QObject(parent), m_preferencesDir(std::move(preferencesDir))
{
    loadGlossaryItems();
    if (team)
        connect(team, &TeamGlossaryPreferences::teamGlossaryItemsChanged, this,
                &GlossaryPreferences::glossaryItemsChanged);
}

QString GlossaryPreferences::fileUrl() const
{
    return QDir(m_preferencesDir).filePath(glossaryFileName());
}

void GlossaryPreferences::loadGlossaryItems()
{
    const JsonFileStore file(fileUrl(), QStringLiteral("Error saving glossary items: "));
    // The callback only stores the decoded items; the signal below is emitted for the Loaded
    // result alone.
    const auto result =
        file.load<Items>(decodeItems, [this](Items items) { m_glossaryItems = std::move(items); });
    if (result == JsonFileStore::LoadResult::Loaded) {
        Q_EMIT glossaryItemsChanged();
        tlog(QStringLiteral("Loaded %1 glossary items from file").arg(m_glossaryItems.size()));
        return;
    }
    // On any other result the defaults replace the list and are written back, so a file that
    // failed to decode is overwritten when the save succeeds.
    createDefaultItems();
    saveGlossaryItems();
    tlog(QStringLiteral("Created default glossary items"));
}

void GlossaryPreferences::createDefaultItems()
{
    m_glossaryItems = {defaultItem(QStringLiteral("Tarrow")), defaultItem(QStringLiteral("Tarrow Rozaz"))};
    Q_EMIT glossaryItemsChanged();
}

void GlossaryPreferences::saveGlossaryItems()
{
    Json array = Json::array();
    for (const auto& item : m_glossaryItems)
        array.push_back(item.toJson());
    QDir().mkpath(m_preferencesDir);
    const JsonFileStore file(fileUrl(), QStringLiteral("Error saving glossary items: "));
    if (file.save(array)) tlog(QStringLiteral("Saved %1 glossary items to file").arg(m_glossaryItems.size()));
}

} // namespace tarrow
