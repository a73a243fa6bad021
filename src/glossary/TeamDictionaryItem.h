#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <optional>

namespace tarrow {

// One element of a team's "shared_dictionary" column (camelCase keys).
struct TeamDictionaryItem
{
    QString id;
    QString term;
    bool isReplacement = false;
    std::optional<QString> replacementTerm;

    bool operator==(const TeamDictionaryItem&) const = default;

    Json toJson() const;
    // Throws DecodeError when "id", "term" or "isReplacement" is missing or mistyped.
    static TeamDictionaryItem fromJson(const Json& object);
};

} // namespace tarrow
