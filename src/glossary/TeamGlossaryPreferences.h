#pragma once

#include "glossary/TeamDictionaryItem.h"
#include "models/GlossaryItem.h"
#include "platform/foundation/TurnQueue.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

namespace tarrow {

class BackendClient;
class Clock;
class SessionManager;

// The shared dictionary of the user's team, kept in the team's row of "teams". It follows the
// session's team id by itself. Adds and deletes read the stored array, change it, write it back
// whole and reload; a change whose read fails is refused, so a failed read never wipes the team's
// dictionary. Changes run one at a time, each on the list the one before it left, so two changes
// made together never overwrite each other.
class TeamGlossaryPreferences : public QObject
{
    Q_OBJECT
public:
    TeamGlossaryPreferences(BackendClient& backend, SessionManager& session, Clock& clock,
                            QObject* parent = nullptr);

    const std::vector<GlossaryItem>& teamGlossaryItems() const { return m_items; }

    QCoro::Task<> loadTeamGlossary(QUuid teamId);
    bool teamTermExists(const QString& term) const;
    QCoro::Task<bool> addTeamItem(QString term, std::optional<QString> replacementTerm, bool isReplacement);
    QCoro::Task<bool> deleteTeamItem(QUuid id);
    QCoro::Task<> refreshTeamGlossary();
    // Whether the last load of the team's entries could not read them (the list is then empty).
    bool lastLoadFailed() const { return m_lastLoadFailed; }

    QStringList enabledTeamTerms() const;
    QMap<QString, QString> enabledTeamReplacements() const;

Q_SIGNALS:
    void teamGlossaryItemsChanged();

private:
    void followTeamId();
    void setItems(std::vector<GlossaryItem> items);
    // The stored array; nullopt when it could not be read.
    QCoro::Task<std::optional<std::vector<TeamDictionaryItem>>> fetchCurrentTeamDictionary(QUuid teamId);
    // nullopt: no row, or no dictionary in it.
    QCoro::Task<std::optional<std::vector<TeamDictionaryItem>>> selectDictionary(QUuid teamId);
    QCoro::Task<> writeDictionary(QUuid teamId, std::vector<TeamDictionaryItem> items);

    BackendClient& m_backend;
    SessionManager& m_session;
    Clock& m_clock;
    std::optional<QUuid> m_followedTeam;
    bool m_following = false;
    bool m_lastLoadFailed = false;
    std::vector<GlossaryItem> m_items;
    TurnQueue m_writeTurns{this}; // changes, one at a time in call order
};

} // namespace tarrow
