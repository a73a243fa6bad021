/*
 * Converts one dictionary entry to and from a JSON object; replacementTerm is written only when
 * set and read as optional, while the other three keys are required.
 */
#include "glossary/TeamDictionaryItem.h"

#include "models/JsonReader.h"

namespace tarrow {

Json TeamDictionaryItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["term"] = term;
    j["isReplacement"] = isReplacement;
    if (replacementTerm) j["replacementTerm"] = *replacementTerm;
    return j;
}

TeamDictionaryItem TeamDictionaryItem::fromJson(const Json& object)
{
    JsonReader r(object);
    return {r.required<QString>("id"), r.required<QString>("term"), r.required<bool>("isReplacement"),
            r.optional<QString>("replacementTerm")};
}

} // namespace tarrow
