/*
 * In-memory double of GlossaryStores for the dictionary view model tests. Two public vectors back
 * the personal and team lists. Every method first appends a text line to `calls`, so tests can
 * assert exactly what was sent even when the call is refused. `failWrites` makes adds and updates
 * report false, and `failRefresh` does the same for the team refresh. Adds from both lists go
 * through the private `add` helper. Deletes and `loadFromServer` always succeed.
 */
#pragma once

#include "ui/dictionary/GlossaryStores.h"

#include <QStringList>

namespace tarrow::test {

// Records every call; adds fail when told to (or when the term exists, like the real stores).
class FakeGlossaryStores final : public GlossaryStores
{
public:
    std::vector<GlossaryItem> personal;
    std::vector<GlossaryItem> team;
    QStringList calls;
    bool failWrites = false;
    bool failRefresh = false;

    const std::vector<GlossaryItem>& personalItems() const override { return personal; }
    const std::vector<GlossaryItem>& teamItems() const override { return team; }

    QCoro::Task<bool> addItem(QString term, std::optional<QString> replacement, bool isReplacement) override
    {
        // Recorded as "add term replacement flag", with "-" for no replacement and the bool
        // printed as 0 or 1, e.g. "add two - 1".
        calls << QStringLiteral("add %1 %2 %3")
                     .arg(term, replacement.value_or(QStringLiteral("-")))
                     .arg(isReplacement);
        co_return add(personal, term, replacement, isReplacement, GlossaryItemTag::manual);
    }
    QCoro::Task<bool> updateItem(QUuid id, QString term, std::optional<QString> replacement) override
    {
        calls << QStringLiteral("update %1 %2").arg(term, replacement.value_or(QStringLiteral("-")));
        // The check comes after recording, so a refused write still appears in `calls`.
        if (failWrites) co_return false;
        for (const auto& i : personal)
            if (i.id != id && i.term.compare(term, Qt::CaseInsensitive) == 0) co_return false;
        for (auto& i : personal)
            if (i.id == id) {
                i.term = term;
                // A nullopt replacement keeps the stored one; `isReplacement` is never changed by
                // an update.
                if (replacement) i.replacementTerm = replacement;
            }
        Q_EMIT personalItemsChanged();
        co_return true;
    }
    QCoro::Task<bool> deleteItem(QUuid id) override
    {
        calls << QStringLiteral("delete personal");
        // An unknown id removes nothing and still reports success, with no change signal.
        std::erase_if(personal, [&](const GlossaryItem& i) { return i.id == id; });
        co_return true;
    }
    QCoro::Task<bool> addTeamItem(QString term, std::optional<QString> replacement,
                                  bool isReplacement) override
    {
        calls << QStringLiteral("addTeam %1").arg(term);
        co_return add(team, term, replacement, isReplacement, GlossaryItemTag::team);
    }
    QCoro::Task<bool> deleteTeamItem(QUuid id) override
    {
        calls << QStringLiteral("delete team");
        std::erase_if(team, [&](const GlossaryItem& i) { return i.id == id; });
        co_return true;
    }
    QCoro::Task<bool> refreshTeamGlossary() override
    {
        calls << QStringLiteral("refresh");
        // Neither list is touched; only the result varies.
        co_return !failRefresh;
    }
    QCoro::Task<> loadFromServer() override
    {
        calls << QStringLiteral("load");
        co_return;
    }

    static GlossaryItem item(const QString& term, GlossaryItemTag tag,
                             std::optional<QString> replacement = {})
    {
        GlossaryItem i;
        i.id = QUuid::createUuid();
        i.term = term;
        i.tag = tag;
        i.replacementTerm = replacement;
        // Fixtures count as replacements exactly when a replacement text is given; `add` then
        // overrides this with the caller's flag.
        i.isReplacement = replacement.has_value();
        return i;
    }

private:
    bool add(std::vector<GlossaryItem>& list, const QString& term, const std::optional<QString>& replacement,
             bool isReplacement, GlossaryItemTag tag)
    {
        if (failWrites) return false;
        for (const auto& i : list)
            if (i.term.compare(term, Qt::CaseInsensitive) == 0) return false;
        GlossaryItem i = item(term, tag, replacement);
        i.isReplacement = isReplacement;
        list.push_back(i);
        // Team adds raise this same signal.
        Q_EMIT personalItemsChanged();
        return true;
    }
};

} // namespace tarrow::test
