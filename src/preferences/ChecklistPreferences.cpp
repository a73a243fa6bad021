/*
 * Loads the getting-started checklist from checklist.json. A missing or unreadable file is
 * replaced by the built-in items, which are saved at once. The whole list is rewritten after each
 * completion.
 */
#include "preferences/ChecklistPreferences.h"

#include "models/JsonReader.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"

namespace tarrow {

namespace {

QList<Tarrow101Item> decodeItems(const Json& array)
{
    // A non-array throws, and an exception while decoding any item also rejects the whole file.
    // The store then moves the file aside and the defaults follow.
    if (!array.is_array()) throw DecodeError(QStringLiteral("expected an array"));
    QList<Tarrow101Item> items;
    for (const Json& object : array)
        items.append(Tarrow101Item::fromJson(object));
    return items;
}

} // namespace

ChecklistPreferences::ChecklistPreferences(AppFileManager& files)
    : m_store(files.preferencesFile(QStringLiteral("checklist.json")),
              QStringLiteral("Error saving checklist items: "))
{
    loadItems();
}

void ChecklistPreferences::loadItems()
{
    const auto result = m_store.load<QList<Tarrow101Item>>(
        &decodeItems, [this](QList<Tarrow101Item> items) { m_items = std::move(items); });
    if (result == JsonFileStore::LoadResult::Loaded) return;
    // Reached on both Missing and Corrupt. On Corrupt the old file was already moved aside, so
    // this save does not overwrite it.
    m_items = Tarrow101Item::defaultItems();
    saveItems();
    tlog(QStringLiteral("Created default checklist items"));
}

bool ChecklistPreferences::saveItems()
{
    Json array = Json::array();
    for (const Tarrow101Item& item : m_items)
        array.push_back(item.toJson());
    if (!m_store.save(array)) return false;
    tlog(QStringLiteral("Saved %1 checklist items to file").arg(m_items.size()));
    return true;
}

void ChecklistPreferences::markItemCompleted(const QString& id)
{
    for (Tarrow101Item& item : m_items) {
        if (item.id != id) continue;
        item.isCompleted = true;
        saveItems();
        return;
    }
}

} // namespace tarrow
