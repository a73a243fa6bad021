#include "glossary/CachedWord.h"

#include <cmath>
#include <stdexcept>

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

namespace {
double requireNumber(const Json& j, const char* key)
{
    const Json& v = j.at(key);
    if (!v.is_number()) throw std::runtime_error(std::string(key) + " is not a number");
    return v.get<double>();
}
} // namespace

CachedWord CachedWord::fromJson(const Json& j)
{
    if (!j.is_object()) throw std::runtime_error("not an object");
    CachedWord w;
    w.word = QString::fromStdString(j.at("word").get<std::string>());
    const double count = requireNumber(j, "occurrenceCount");
    if (count != std::trunc(count)) throw std::runtime_error("occurrenceCount is not an integer");
    w.occurrenceCount = static_cast<qint64>(count);
    w.firstSeen = json::fromReferenceSeconds(requireNumber(j, "firstSeen"));
    w.lastSeen = json::fromReferenceSeconds(requireNumber(j, "lastSeen"));
    return w;
}

} // namespace tarrow
