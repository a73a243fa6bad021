#pragma once

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/settings/NewPersonalizationViewModel.h"
#include "ui/settings/PersonalizationStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tarrow::test {

// What the settings pages' QML tests and pictures drive: stores over a private application folder,
// the pages' view models over them, and the log lines.
class SettingsHarness : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList logLines READ logLines)
public:
    explicit SettingsHarness(QObject* parent = nullptr) : QObject(parent) { reset(); }

    // A new, empty application folder with new stores; objects handed out before stay valid but
    // belong to the old folder.
    Q_INVOKABLE void reset()
    {
        m_dirs.push_back(std::make_unique<QTemporaryDir>());
        const QTemporaryDir& dir = *m_dirs.back();
        m_files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
        m_user = std::make_unique<UserPreferences>(*m_files);
        m_personalization = std::make_unique<PersonalizationPreferences>(*m_files);
        m_log.reset(); // one capture at a time: the old one's end restores stdout
        m_log = std::make_unique<LogCapture>();
    }

    Q_INVOKABLE tarrow::PersonalizationStore* personalizationStore()
    {
        return new PersonalizationStore(*m_personalization, this);
    }
    Q_INVOKABLE tarrow::NewPersonalizationViewModel* newPersonalizationViewModel()
    {
        return new NewPersonalizationViewModel(*m_user, this);
    }

    // One top-level value of a settings file ("preferences.json", "personalization_preferences.json").
    Q_INVOKABLE QVariant stored(const QString& file, const QString& key) const
    {
        const auto object = json::tryDecode(fileio::readAll(m_files->preferencesFile(file)).value_or("null"));
        if (!object || !object->is_object() || !object->contains(key.toStdString())) return {};
        Json wrapped = Json::array({(*object)[key.toStdString()]});
        return QJsonDocument::fromJson(json::encode(wrapped)).array().toVariantList().value(0);
    }
    Q_INVOKABLE bool fileExists(const QString& file) const { return QFile::exists(m_files->preferencesFile(file)); }
    Q_INVOKABLE bool removeFile(const QString& file) const { return QFile::remove(m_files->preferencesFile(file)); }
    Q_INVOKABLE void setStyleKey(const QString& field, const QString& key)
    {
        m_personalization->update([&](PersonalizationPreferencesData& d) {
            if (field == QLatin1String("casualMessagingStyle")) d.casualMessagingStyle = key;
            if (field == QLatin1String("workMessagingStyle")) d.workMessagingStyle = key;
            if (field == QLatin1String("emailStyle")) d.emailStyle = key;
        });
    }
    Q_INVOKABLE void setPersonalizationEnabled(bool on)
    {
        m_user->update([on](Preferences& p) { p.personalizationEnabled = on; });
    }

    QStringList logLines() const { return m_log->lines(); }
    Q_INVOKABLE void clearLog() { m_log->clear(); }

    UserPreferences& userPreferences() { return *m_user; }
    PersonalizationPreferences& personalization() { return *m_personalization; }
    AppFileManager& files() { return *m_files; }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_dirs;
    std::unique_ptr<AppFileManager> m_files;
    std::unique_ptr<UserPreferences> m_user;
    std::unique_ptr<PersonalizationPreferences> m_personalization;
    std::unique_ptr<LogCapture> m_log;
};

} // namespace tarrow::test
