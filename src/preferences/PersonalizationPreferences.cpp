/*
 * Reads and writes "personalization_preferences.json", holding one PersonalizationPreferencesData
 * in memory. setPreferences and update change it between preferencesWillChange and
 * preferencesChanged without saving; savePreferences writes it.
 */
#include "preferences/PersonalizationPreferences.h"

#include "models/JsonReader.h"
#include "preferences/AppFileManager.h"

namespace tarrow {

PersonalizationPreferencesData PersonalizationPreferencesData::fromJson(const Json& object)
{
    JsonReader r(object);
    PersonalizationPreferencesData d;
    // Every key is optional: a file lacking one still loads, with an empty style or false in its
    // place.
    d.casualMessagingStyle = r.optional<QString>("casualMessagingStyle").value_or(QString());
    d.workMessagingStyle = r.optional<QString>("workMessagingStyle").value_or(QString());
    d.emailStyle = r.optional<QString>("emailStyle").value_or(QString());
    d.otherStyle = r.optional<QString>("otherStyle").value_or(QString());
    d.hasCompletedPersonalizationOnboarding =
        r.optional<bool>("hasCompletedPersonalizationOnboarding").value_or(false);
    return d;
}

Json PersonalizationPreferencesData::toJson() const
{
    Json j = Json::object();
    // All five keys are written, so any saved file holds each of them.
    j["casualMessagingStyle"] = casualMessagingStyle;
    j["workMessagingStyle"] = workMessagingStyle;
    j["emailStyle"] = emailStyle;
    j["otherStyle"] = otherStyle;
    j["hasCompletedPersonalizationOnboarding"] = hasCompletedPersonalizationOnboarding;
    return j;
}

PersonalizationPreferences::PersonalizationPreferences(AppFileManager& files, QObject* parent)
    : QObject(parent), m_store(files.preferencesFile(QStringLiteral("personalization_preferences.json")),
                               QStringLiteral("Error saving personalization preferences: "))
{
    const auto result = m_store.load<PersonalizationPreferencesData>(
        &PersonalizationPreferencesData::fromJson,
        [this](PersonalizationPreferencesData d) { m_preferences = std::move(d); });
    // A file that did not load is replaced by the value in memory.
    if (result != JsonFileStore::LoadResult::Loaded) savePreferences();
}

void PersonalizationPreferences::setPreferences(const PersonalizationPreferencesData& preferences)
{
    Q_EMIT preferencesWillChange();
    m_preferences = preferences;
    Q_EMIT preferencesChanged();
}

void PersonalizationPreferences::update(const std::function<void(PersonalizationPreferencesData&)>& change)
{
    Q_EMIT preferencesWillChange();
    // The function edits the stored value in place; nothing is saved here.
    change(m_preferences);
    Q_EMIT preferencesChanged();
}

bool PersonalizationPreferences::savePreferences()
{
    return m_store.save(m_preferences.toJson());
}

} // namespace tarrow
