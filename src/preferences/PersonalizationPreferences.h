#pragma once

#include "platform/foundation/Json.h"
#include "preferences/JsonFileStore.h"

#include <QObject>
#include <QString>
#include <functional>

namespace tarrow {

class AppFileManager;

// The chosen writing style per kind of application. Empty means no style chosen.
struct PersonalizationPreferencesData
{
    QString casualMessagingStyle;
    QString workMessagingStyle;
    QString emailStyle;
    QString otherStyle;
    bool hasCompletedPersonalizationOnboarding = false;

    bool operator==(const PersonalizationPreferencesData&) const = default;

    static PersonalizationPreferencesData fromJson(const Json& object);
    Json toJson() const;
};

// "personalization_preferences.json": read by the final-text step, written by the style pages.
class PersonalizationPreferences : public QObject
{
    Q_OBJECT
public:
    explicit PersonalizationPreferences(AppFileManager& files, QObject* parent = nullptr);

    const PersonalizationPreferencesData& preferences() const { return m_preferences; }
    void setPreferences(const PersonalizationPreferencesData& preferences);
    void update(const std::function<void(PersonalizationPreferencesData&)>& change);
    QString preferencesFileURL() const { return m_store.path(); }
    bool savePreferences();

Q_SIGNALS:
    void preferencesWillChange();
    void preferencesChanged();

private:
    JsonFileStore m_store;
    PersonalizationPreferencesData m_preferences;
};

} // namespace tarrow
