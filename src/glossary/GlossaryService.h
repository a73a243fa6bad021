#pragma once

#include "models/GlossaryItem.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <optional>
#include <vector>

namespace tarrow {

class BackendClient;
class Clock;
class GlossaryPreferences;
class SessionManager;
class UserDefaults;

// The user's personal dictionary, kept in the "glossary" column of the user's row. Changes show at
// once and are undone when their upload fails. The list belongs to one user: it is emptied when the
// app session ends or another user's begins, and nothing is uploaded before that user's list has
// loaded, so one user's entries never reach another's row.
class GlossaryService : public QObject
{
    Q_OBJECT
public:
    GlossaryService(BackendClient& backend, SessionManager& session, GlossaryPreferences& local,
                    UserDefaults& defaults, Clock& clock, QObject* parent = nullptr);

    static QString migrationKey() { return QStringLiteral("glossary_migration_v1_completed"); }
    const std::vector<GlossaryItem>& glossaryItems() const { return m_items; }
    bool isLoaded() const { return m_loadedUser.has_value(); }

    // Never fails: a failed load is logged and keeps the list.
    QCoro::Task<> loadFromServer();
    QCoro::Task<bool> addItem(QString term, std::optional<QString> replacementTerm, bool isReplacement);
    QCoro::Task<bool> updateItem(QUuid id, std::optional<QString> term,
                                 std::optional<QString> replacementTerm, std::optional<bool> isReplacement);
    QCoro::Task<bool> deleteItem(QUuid id);
    // The one-time move of the local manual terms into the user's row.
    QCoro::Task<> migrateLocalGlossary();

Q_SIGNALS:
    void glossaryItemsChanged();

private:
    QCoro::Task<> migrateThenLoad();
    void clearForNewUser();
    void setItems(std::vector<GlossaryItem> items);
    bool canChange() const;
    QCoro::Task<std::vector<ServerGlossaryItem>> fetchServerGlossary(QUuid userId);
    QCoro::Task<> uploadServerGlossary(QUuid userId, std::vector<ServerGlossaryItem> items);
    std::vector<ServerGlossaryItem> serverForm() const;
    // Uploads the list as it stands; rethrows the failure.
    QCoro::Task<> uploadCurrent();
    enum class UploadOutcome { uploaded, failed, failedAfterReplace };
    // Announces a change made to the list and uploads it; a failure is logged after the prefix.
    QCoro::Task<UploadOutcome> publishAndUpload(QString failurePrefix);

    BackendClient& m_backend;
    SessionManager& m_session;
    GlossaryPreferences& m_local;
    UserDefaults& m_defaults;
    Clock& m_clock;
    std::vector<GlossaryItem> m_items;
    std::optional<QUuid> m_loadedUser;
    quint64 m_generation = 0; // bumped whenever the list is replaced wholesale
};

} // namespace tarrow
