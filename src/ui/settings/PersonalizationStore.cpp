/*
 * Adapts PersonalizationPreferences for the style cards. Three getters read the current record's
 * keys, and choices turns a category's catalogue entries into QML maps. pick writes one key and
 * saves. Integer categories coming from QML pass through categoryFrom, which turns anything
 * outside allPersonalizationOptions into none. The store's change signal is forwarded, so all
 * three properties notify together after any change to the record.
 */
#include "ui/settings/PersonalizationStore.h"

#include "pipeline/styles/StyleChoice.h"
#include "preferences/PersonalizationPreferences.h"

#include <QVariantMap>

namespace tarrow {

PersonalizationStore::PersonalizationStore(PersonalizationPreferences& store, QObject* parent)
    : QObject(parent), m_store(store)
{
    // Signal-to-signal forwarding: any store change, including one made by pick, re-notifies all
    // three style properties.
    connect(&m_store, &PersonalizationPreferences::preferencesChanged, this,
            &PersonalizationStore::preferencesChanged);
}

QString PersonalizationStore::casualMessagingStyle() const
{
    return m_store.preferences().casualMessagingStyle;
}
QString PersonalizationStore::workMessagingStyle() const
{
    return m_store.preferences().workMessagingStyle;
}
QString PersonalizationStore::emailStyle() const
{
    return m_store.preferences().emailStyle;
}

std::optional<PersonalizationOptions> PersonalizationStore::categoryFrom(int category)
{
    // An index below 0 or past the end of allPersonalizationOptions yields none.
    if (category < 0 || category >= int(allPersonalizationOptions.size())) return std::nullopt;
    return allPersonalizationOptions[std::size_t(category)];
}

QVariantList PersonalizationStore::choices(int category) const
{
    QVariantList list;
    const auto option = categoryFrom(category);
    // An unknown category gives an empty list.
    if (!option) return list;
    for (const StyleChoice& choice : styleChoices(*option))
        list.append(QVariantMap{{QStringLiteral("key"), choice.key},
                                {QStringLiteral("title"), choice.title},
                                {QStringLiteral("description"), choice.description},
                                {QStringLiteral("example"), choice.example}});
    return list;
}

QString PersonalizationStore::storedKey(int category) const
{
    const auto option = categoryFrom(category);
    // An unknown category gives an empty string instead of a stored key.
    return option ? storedStyleKey(m_store.preferences(), *option) : QString();
}

void PersonalizationStore::pick(int category, const QString& key)
{
    const auto option = categoryFrom(category);
    if (!option) return;
    m_store.update([&](PersonalizationPreferencesData& data) {
        switch (*option) {
        case PersonalizationOptions::casualMessaging:
            data.casualMessagingStyle = key;
            break;
        case PersonalizationOptions::workMessaging:
            data.workMessagingStyle = key;
            break;
        case PersonalizationOptions::email:
            data.emailStyle = key;
            break;
        }
    });
    // The save runs after the update, so the file receives the record that already holds the new
    // key.
    m_store.savePreferences();
}

} // namespace tarrow
