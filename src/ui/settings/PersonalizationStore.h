#pragma once

#include "pipeline/styles/PersonalizationOptions.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace tarrow {

class PersonalizationPreferences;

// The writing-style store as the style cards see it: the three stored keys (following every change
// of the store's record), the catalogue lists, and the pick.
class PersonalizationStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application over its personalization store")
    Q_PROPERTY(QString casualMessagingStyle READ casualMessagingStyle NOTIFY preferencesChanged)
    Q_PROPERTY(QString workMessagingStyle READ workMessagingStyle NOTIFY preferencesChanged)
    Q_PROPERTY(QString emailStyle READ emailStyle NOTIFY preferencesChanged)
public:
    // Same order as PersonalizationOptions.
    enum Category { CasualMessaging, WorkMessaging, Email };
    Q_ENUM(Category)

    explicit PersonalizationStore(PersonalizationPreferences& store, QObject* parent = nullptr);

    QString casualMessagingStyle() const;
    QString workMessagingStyle() const;
    QString emailStyle() const;

    // The category's style list in card order: maps of key, title, description, example.
    Q_INVOKABLE QVariantList choices(int category) const;
    Q_INVOKABLE QString storedKey(int category) const;
    // Stores key in the category's own field of the store's current record, then saves the file.
    // Runs in full also when the key is already stored. An unknown category changes nothing.
    Q_INVOKABLE void pick(int category, const QString& key);

    static std::optional<PersonalizationOptions> categoryFrom(int category);

Q_SIGNALS:
    void preferencesChanged();

private:
    PersonalizationPreferences& m_store;
};

} // namespace tarrow
