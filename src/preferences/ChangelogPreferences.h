#pragma once

#include "models/ChangelogEntry.h"
#include "platform/foundation/Json.h"
#include "preferences/JsonFileStore.h"

#include <QList>
#include <QMutex>
#include <QObject>

namespace tarrow {

class AppFileManager;

// "changelog.json": the last version whose release notes the user has seen. Both keys required.
struct ChangelogState
{
    QString lastSeenVersion = QStringLiteral("0.0.0"); // "0.0.0": no version seen yet
    bool hasSeenChangelog = false;

    bool operator==(const ChangelogState&) const = default;

    static ChangelogState fromJson(const Json& object);
    Json toJson() const;
};

// Compares dotted version texts number by number: -1, 0 or 1. Empty pieces and pieces that are
// not a whole signed 64-bit decimal are dropped; a missing position counts as 0.
int compareVersionStrings(const QString& first, const QString& second);

// Whether the release notes of the running version should be shown. Lives on the main thread;
// checkForChangelog and setChangelogEntries may be called from any thread and keep the order of
// their effects by queuing them onto the main thread.
class ChangelogPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shouldShowChangelog READ shouldShowChangelog NOTIFY shouldShowChangelogChanged)
    Q_PROPERTY(bool shouldDisplayChangelog READ shouldDisplayChangelog NOTIFY displayChanged)
    Q_PROPERTY(QString lastSeenVersion READ lastSeenVersion NOTIFY stateChanged)
public:
    // appVersion: the running application's version, checked when entries arrive (empty: none).
    ChangelogPreferences(AppFileManager& files, QString appVersion, QObject* parent = nullptr);

    ChangelogState state() const;
    QString lastSeenVersion() const { return state().lastSeenVersion; }
    bool shouldShowChangelog() const { return m_shouldShowChangelog; }
    QList<ChangelogEntry> changelogEntries() const { return m_changelogEntries; }
    QString preferencesURL() const { return m_store.path(); }

    bool saveState();
    // Any thread.
    void checkForChangelog(const QString& currentVersion);
    // Main thread: records the version as seen, saves, clears the flag on the next turn.
    Q_INVOKABLE void markVersionAsSeen(const QString& version);
    // Any thread: the release notes the session services fetched.
    void setChangelogEntries(QList<ChangelogEntry> entries);
    bool shouldDisplayChangelog() const;

Q_SIGNALS:
    void stateChanged();
    void shouldShowChangelogChanged();
    void changelogEntriesChanged();
    void displayChanged();

private:
    void loadState();
    void setShouldShowChangelog(bool show);
    void changeState(const std::function<void(ChangelogState&)>& fn);

    JsonFileStore m_store;
    QString m_appVersion;
    mutable QMutex m_stateMutex; // state is read by checkForChangelog from other threads
    ChangelogState m_state;
    bool m_shouldShowChangelog = false;
    QList<ChangelogEntry> m_changelogEntries;
};

} // namespace tarrow
