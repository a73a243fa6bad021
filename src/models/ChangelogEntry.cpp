/*
 * Decodes changelog rows from the backend's JSON and encodes them back under the same snake_case
 * keys. The three lists are optional: absent keys stay nullopt and are left out on output, so an
 * absent list and an empty one stay distinct. created_at is parsed in either of two ISO forms and
 * always held and written in UTC.
 */
#include "models/ChangelogEntry.h"

#include "models/JsonReader.h"

namespace tarrow {

namespace {

std::optional<QStringList> textList(const JsonReader& r, const char* key)
{
    const auto raw = r.optional<Json>(key);
    if (!raw) return std::nullopt;
    // Once the key is present, its value is read as an array of texts, so a present key never
    // gives nullopt.
    const auto items = JsonReader::readArray<QString>(*raw, key);
    return QStringList(items.begin(), items.end());
}

Json toJsonArray(const QStringList& list)
{
    Json array = Json::array();
    for (const QString& s : list)
        array.push_back(s.toStdString());
    return array;
}

// Timestamps as the backend writes them: "2025-03-01T10:00:00.123456+00:00" or with "Z".
QDateTime parseTimestamp(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Tried with milliseconds first and plain ISO as fallback; text neither form accepts throws,
    // and the result is converted to UTC so different offsets compare equal.
    if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) throw DecodeError(QStringLiteral("\"created_at\" is not a timestamp"));
    return date.toUTC();
}

} // namespace

ChangelogEntry ChangelogEntry::fromJson(const Json& object)
{
    JsonReader r(object);
    ChangelogEntry e;
    e.id = r.required<qint64>("id");
    e.version = r.required<QString>("version");
    e.releaseNotes = r.required<QString>("release_notes");
    e.features = textList(r, "features");
    e.improvements = textList(r, "improvements");
    e.bugFixes = textList(r, "bug_fixes");
    e.createdAt = parseTimestamp(r.required<QString>("created_at"));
    e.status = r.required<QString>("status");
    return e;
}

Json ChangelogEntry::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["version"] = version;
    j["release_notes"] = releaseNotes;
    if (features) j["features"] = toJsonArray(*features);
    if (improvements) j["improvements"] = toJsonArray(*improvements);
    if (bugFixes) j["bug_fixes"] = toJsonArray(*bugFixes);
    j["created_at"] = createdAt.toUTC().toString(Qt::ISODateWithMs);
    j["status"] = status;
    return j;
}

QList<ChangelogEntry> ChangelogEntry::listFromJson(const Json& array)
{
    if (!array.is_array()) throw DecodeError(QStringLiteral("expected an array"));
    QList<ChangelogEntry> out;
    // One bad row throws and discards the whole list.
    for (const Json& row : array)
        out.append(fromJson(row));
    return out;
}

} // namespace tarrow
