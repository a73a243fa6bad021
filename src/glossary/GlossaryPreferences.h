#pragma once

#include "models/GlossaryItem.h"

#include <QObject>
#include <QString>
#include <vector>

namespace tarrow {

class TeamGlossaryPreferences;

// The local glossary file "glossary.json": read once when the store is created (the two default
// entries are written when there is no readable file). Its only reader is the one-time migration
// of the personal dictionary to the backend.
class GlossaryPreferences : public QObject
{
    Q_OBJECT
public:
    // team: when given, its list changes are relayed as this store's change.
    GlossaryPreferences(QString preferencesDir, TeamGlossaryPreferences* team, QObject* parent = nullptr);

    static QString glossaryFileName() { return QStringLiteral("glossary.json"); }
    QString fileUrl() const;
    const std::vector<GlossaryItem>& glossaryItems() const { return m_glossaryItems; }

    void loadGlossaryItems();
    void createDefaultItems();
    void saveGlossaryItems();

Q_SIGNALS:
    void glossaryItemsChanged();

private:
    QString m_preferencesDir;
    std::vector<GlossaryItem> m_glossaryItems;
};

} // namespace tarrow
