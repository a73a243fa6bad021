/*
 * Declares the dictionary page's view of two entry lists, personal and team. The first part is an
 * abstract QObject whose change signals the view model forwards. The second is the application
 * implementation, which holds a GlossaryService and a TeamGlossaryPreferences by reference. Each
 * change is a coroutine whose bool result tells the caller whether the store accepted it, and the
 * lists are read back through the const accessors.
 */
#pragma once

#include "models/GlossaryItem.h"

#include <QCoroTask>
#include <QObject>
#include <optional>
#include <vector>

namespace tarrow {

class GlossaryService;
class TeamGlossaryPreferences;

// What the dictionary page needs of the personal and the team dictionary.
class GlossaryStores : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Returned by reference; the view model reads these again on each query instead of keeping
    // copies.
    virtual const std::vector<GlossaryItem>& personalItems() const = 0;
    virtual const std::vector<GlossaryItem>& teamItems() const = 0;
    virtual QCoro::Task<bool> addItem(QString term, std::optional<QString> replacement,
                                      bool isReplacement) = 0;
    // term/replacement none keeps the stored value; isReplacement none keeps the flag.
    virtual QCoro::Task<bool> updateItem(QUuid id, QString term, std::optional<QString> replacement) = 0;
    virtual QCoro::Task<bool> deleteItem(QUuid id) = 0;
    virtual QCoro::Task<bool> addTeamItem(QString term, std::optional<QString> replacement,
                                          bool isReplacement) = 0;
    virtual QCoro::Task<bool> deleteTeamItem(QUuid id) = 0;
    // False when the team's entries could not be read.
    virtual QCoro::Task<bool> refreshTeamGlossary() = 0;
    virtual QCoro::Task<> loadFromServer() = 0;

Q_SIGNALS:
    // Emitted when the matching list changes; the view model relays both to its own itemsChanged.
    void personalItemsChanged();
    void teamItemsChanged();
};

// The application's stores.
class ServiceGlossaryStores final : public GlossaryStores
{
    Q_OBJECT
public:
    ServiceGlossaryStores(GlossaryService& personal, TeamGlossaryPreferences& team,
                          QObject* parent = nullptr);

    const std::vector<GlossaryItem>& personalItems() const override;
    const std::vector<GlossaryItem>& teamItems() const override;
    QCoro::Task<bool> addItem(QString term, std::optional<QString> replacement, bool isReplacement) override;
    QCoro::Task<bool> updateItem(QUuid id, QString term, std::optional<QString> replacement) override;
    QCoro::Task<bool> deleteItem(QUuid id) override;
    QCoro::Task<bool> addTeamItem(QString term, std::optional<QString> replacement,
                                  bool isReplacement) override;
    QCoro::Task<bool> deleteTeamItem(QUuid id) override;
    QCoro::Task<bool> refreshTeamGlossary() override;
    QCoro::Task<> loadFromServer() override;

private:
    // Both referenced objects must outlive these stores.
    GlossaryService& m_personal;
    TeamGlossaryPreferences& m_team;
};

} // namespace tarrow
