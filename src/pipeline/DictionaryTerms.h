#pragma once

#include "models/GlossaryItem.h"

#include <QStringList>
#include <vector>

namespace tarrow {

class GlossaryService;
class TeamGlossaryPreferences;

// The dictionary terms the styler gets as hints.
class DictionaryTerms
{
public:
    virtual ~DictionaryTerms() = default;
    virtual std::vector<GlossaryItem> personalItems() const = 0;
    virtual QStringList enabledTeamTerms() const = 0;
};

// The personal and team dictionaries of the glossary services.
class GlossaryDictionaryTerms final : public DictionaryTerms
{
public:
    GlossaryDictionaryTerms(GlossaryService& personal, TeamGlossaryPreferences& team)
        : m_personal(personal), m_team(team)
    {
    }
    std::vector<GlossaryItem> personalItems() const override;
    QStringList enabledTeamTerms() const override;

private:
    GlossaryService& m_personal;
    TeamGlossaryPreferences& m_team;
};

} // namespace tarrow
