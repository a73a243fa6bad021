/*
 * Converts glossary entries between JSON and memory in two shapes. In the local shape the tag is
 * stored as its display title and the id must be a UUID; the backend shape keeps id and date as
 * plain text. The tag's raw value also serves as the filter title on the dictionary page.
 */
#include "models/GlossaryItem.h"

#include "models/JsonReader.h"

namespace tarrow {

QString rawValue(GlossaryItemTag tag)
{
    switch (tag) {
    case GlossaryItemTag::manual:
        return QStringLiteral("My Terms");
    case GlossaryItemTag::autoLearned:
        return QStringLiteral("Auto-Learned");
    case GlossaryItemTag::team:
        return QStringLiteral("Team Terms");
    }
    // Reached only for a value outside the three enumerators; the empty text then matches no tag
    // on the way back.
    return {};
}

std::optional<GlossaryItemTag> glossaryItemTagFromRawValue(const QString& raw)
{
    for (auto tag : {GlossaryItemTag::manual, GlossaryItemTag::autoLearned, GlossaryItemTag::team})
        if (rawValue(tag) == raw) return tag;
    return std::nullopt;
}

GlossaryItem GlossaryItem::fromJson(const Json& object)
{
    JsonReader r(object);
    GlossaryItem item;
    item.id = uuidOrThrow(r.required<QString>("id"), "id");
    item.term = r.required<QString>("term");
    item.replacementTerm = r.optional<QString>("replacementTerm");
    item.isEnabled = r.required<bool>("isEnabled");
    // A missing tag reads as manual, but a tag that is present as null fails the string read and
    // throws.
    const QString tag = r.requiredIfPresent<QString>("tag", rawValue(GlossaryItemTag::manual));
    const auto parsed = glossaryItemTagFromRawValue(tag);
    if (!parsed) throw DecodeError(QStringLiteral("\"tag\" is not a known tag"));
    item.tag = *parsed;
    item.isReplacement = r.requiredIfPresent<bool>("isReplacement", false);
    return item;
}

Json GlossaryItem::toJson() const
{
    Json j = Json::object();
    j["id"] = json::uuidString(id);
    j["term"] = term;
    if (replacementTerm) j["replacementTerm"] = *replacementTerm;
    j["isEnabled"] = isEnabled;
    j["tag"] = rawValue(tag);
    j["isReplacement"] = isReplacement;
    return j;
}

ServerGlossaryItem ServerGlossaryItem::fromJson(const Json& object)
{
    JsonReader r(object);
    ServerGlossaryItem item;
    // Unlike GlossaryItem, the id here is kept as text and is not checked to be a UUID.
    item.id = r.required<QString>("id");
    item.term = r.required<QString>("term");
    item.dateAdded = r.required<QString>("dateAdded");
    item.isReplacement = r.required<bool>("isReplacement");
    item.replacementTerm = r.optional<QString>("replacementTerm");
    return item;
}

Json ServerGlossaryItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["term"] = term;
    j["dateAdded"] = dateAdded;
    j["isReplacement"] = isReplacement;
    if (replacementTerm) j["replacementTerm"] = *replacementTerm;
    return j;
}

QStringList glossaryFilterOptions()
{
    // The order differs from the enum: team terms come before auto-learned ones.
    return {QStringLiteral("All Terms"), rawValue(GlossaryItemTag::manual), rawValue(GlossaryItemTag::team),
            rawValue(GlossaryItemTag::autoLearned)};
}

} // namespace tarrow
