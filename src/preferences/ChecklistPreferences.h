#pragma once

#include "models/Tarrow101Item.h"
#include "preferences/JsonFileStore.h"

#include <QList>

namespace tarrow {

class AppFileManager;

// "checklist.json": the home page's getting-started items and their completion. The stored list
// is used as it is; a missing or unreadable file gets the built-in items. Main thread only.
class ChecklistPreferences
{
public:
    explicit ChecklistPreferences(AppFileManager& files);

    const QList<Tarrow101Item>& checklistItems() const { return m_items; }
    QString preferencesFileURL() const { return m_store.path(); }

    bool saveItems();
    // Marks the first item with this id completed and saves, also when it already was; an
    // unknown id changes and saves nothing.
    void markItemCompleted(const QString& id);

private:
    void loadItems();

    JsonFileStore m_store;
    QList<Tarrow101Item> m_items;
};

} // namespace tarrow
