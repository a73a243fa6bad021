#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tarrow {

// Where a dictionary entry comes from; the raw value is also its display title.
enum class GlossaryItemTag { manual, autoLearned, team };

QString rawValue(GlossaryItemTag tag);
std::optional<GlossaryItemTag> glossaryItemTagFromRawValue(const QString& raw);

// A dictionary entry as the application keeps it in memory and in glossary.json.
struct GlossaryItem
{
    QUuid id;
    QString term;
    std::optional<QString> replacementTerm;
    bool isEnabled = true;
    GlossaryItemTag tag = GlossaryItemTag::manual;
    bool isReplacement = false;

    bool operator==(const GlossaryItem&) const = default;

    // Throws DecodeError: id, term, isEnabled required; tag defaults to manual, isReplacement to false.
    static GlossaryItem fromJson(const Json& object);
    Json toJson() const;
};

// The form the backend user record's "glossary" column holds (camelCase keys).
struct ServerGlossaryItem
{
    QString id;
    QString term;
    QString dateAdded; // ISO 8601, kept as opaque text
    bool isReplacement = false;
    std::optional<QString> replacementTerm;

    bool operator==(const ServerGlossaryItem&) const = default;

    static ServerGlossaryItem fromJson(const Json& object);
    Json toJson() const;
};

// Titles of the dictionary page's filter: "All Terms" first, then the tag titles.
QStringList glossaryFilterOptions();

} // namespace tarrow
