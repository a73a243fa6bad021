#pragma once

#include "models/GlossaryItem.h"

namespace tarrow {

// A dictionary entry read from a backend row: enabled, with the given tag, keeping the stored id
// when it is UUID text (any other id gets a fresh one at every load).
inline GlossaryItem glossaryItemFromStored(const QString& id, const QString& term,
                                           const std::optional<QString>& replacementTerm, bool isReplacement,
                                           GlossaryItemTag tag)
{
    GlossaryItem item;
    const QUuid parsed = json::parseUuid(id);
    item.id = parsed.isNull() ? QUuid::createUuid() : parsed;
    item.term = term;
    item.replacementTerm = replacementTerm;
    item.isEnabled = true;
    item.tag = tag;
    item.isReplacement = isReplacement;
    return item;
}

} // namespace tarrow
