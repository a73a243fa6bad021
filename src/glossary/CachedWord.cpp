/*
 * Converts a cached word to and from its JSON object, storing both dates as reference-date
 * seconds.
 */
#include "glossary/CachedWord.h"

#include "models/JsonReader.h"

namespace tarrow {

Json CachedWord::toJson() const
{
    Json j = Json::object();
    j["word"] = word;
    j["occurrenceCount"] = occurrenceCount;
    j["firstSeen"] = json::toReferenceSeconds(firstSeen);
    j["lastSeen"] = json::toReferenceSeconds(lastSeen);
    return j;
}

CachedWord CachedWord::fromJson(const Json& j)
{
    JsonReader r(j);
    CachedWord w;
    w.word = r.required<QString>("word");
    // Each of the four keys is required, so a record that lacks any of them yields no partly
    // filled word.
    w.occurrenceCount = r.required<qint64>("occurrenceCount");
    w.firstSeen = json::fromReferenceSeconds(r.required<double>("firstSeen"));
    w.lastSeen = json::fromReferenceSeconds(r.required<double>("lastSeen"));
    return w;
}

} // namespace tarrow
