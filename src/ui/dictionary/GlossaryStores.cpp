/*
 * Implements GlossaryStores on top of the personal GlossaryService and the team's
 * TeamGlossaryPreferences. Each service's change signal is relayed as the matching GlossaryStores
 * signal. Item lists are returned straight from the services. Each edit is a coroutine that awaits
 * the service's own task and passes its boolean result on.
 */
#include "ui/dictionary/GlossaryStores.h"

#include "glossary/GlossaryService.h"
#include "glossary/TeamGlossaryPreferences.h"

namespace tarrow {

ServiceGlossaryStores::ServiceGlossaryStores(GlossaryService& personal, TeamGlossaryPreferences& team,
                                             QObject* parent)
    : GlossaryStores(parent), m_personal(personal), m_team(team)
{
    connect(&m_personal, &GlossaryService::glossaryItemsChanged, this, &GlossaryStores::personalItemsChanged);
    connect(&m_team, &TeamGlossaryPreferences::teamGlossaryItemsChanged, this,
            &GlossaryStores::teamItemsChanged);
}

const std::vector<GlossaryItem>& ServiceGlossaryStores::personalItems() const
{
    return m_personal.glossaryItems();
}
const std::vector<GlossaryItem>& ServiceGlossaryStores::teamItems() const
{
    return m_team.teamGlossaryItems();
}

QCoro::Task<bool> ServiceGlossaryStores::addItem(QString term, std::optional<QString> replacement,
                                                 bool isReplacement)
{
    // The service's task is created first, with the arguments moved into it, and only then
    // awaited.
    auto task = m_personal.addItem(std::move(term), std::move(replacement), isReplacement);
    co_return co_await std::move(task);
}

QCoro::Task<bool> ServiceGlossaryStores::updateItem(QUuid id, QString term,
                                                    std::optional<QString> replacement)
{
    // The term is always passed as set, and the final argument is passed as std::nullopt.
    std::optional<QString> newTerm = std::move(term);
    auto task = m_personal.updateItem(id, std::move(newTerm), std::move(replacement), std::nullopt);
    co_return co_await std::move(task);
}

QCoro::Task<bool> ServiceGlossaryStores::deleteItem(QUuid id)
{
    auto task = m_personal.deleteItem(id);
    co_return co_await std::move(task);
}

QCoro::Task<bool> ServiceGlossaryStores::addTeamItem(QString term, std::optional<QString> replacement,
                                                     bool isReplacement)
{
    auto task = m_team.addTeamItem(std::move(term), std::move(replacement), isReplacement);
    co_return co_await std::move(task);
}

QCoro::Task<bool> ServiceGlossaryStores::deleteTeamItem(QUuid id)
{
    auto task = m_team.deleteTeamItem(id);
    co_return co_await std::move(task);
}

QCoro::Task<bool> ServiceGlossaryStores::refreshTeamGlossary()
{
    auto task = m_team.refreshTeamGlossary();
    co_await std::move(task);
    // The refresh task yields no result, so success is read from lastLoadFailed after it has
    // finished.
    co_return !m_team.lastLoadFailed();
}

QCoro::Task<> ServiceGlossaryStores::loadFromServer()
{
    auto task = m_personal.loadFromServer();
    // Awaited only for completion; no result is passed on.
    co_await std::move(task);
}

} // namespace tarrow
