/*
 * Decodes rows of app_versions and announcements, using small helpers for date and text-list
 * columns that throw DecodeError when a value has the wrong kind. Optional dates and lists are
 * none when their key is absent, but when the key is present the value must decode.
 */
#include "account/VersionRows.h"

#include "models/JsonReader.h"

namespace tarrow {

namespace {
// A string that parseIsoDateTime cannot turn into a valid QDateTime becomes a DecodeError naming
// the key, for example "created_at" is not a date.
QDateTime readDate(const JsonReader& r, const char* key)
{
    const QDateTime date = json::parseIsoDateTime(r.required<QString>(key));
    if (!date.isValid()) throw DecodeError(QStringLiteral("\"%1\" is not a date").arg(QLatin1String(key)));
    return date;
}

std::optional<QDateTime> optionalDate(const JsonReader& r, const char* key)
{
    if (!r.has(key)) return std::nullopt;
    return readDate(r, key);
}

// Each element must read as text; a single element of another kind fails the whole row instead of
// being skipped. An empty array gives an empty list, which is distinct from nullopt for a missing
// key.
std::optional<QStringList> optionalTexts(const Json& row, const JsonReader& r, const char* key)
{
    if (!r.has(key)) return std::nullopt;
    const Json& list = row.at(key);
    if (!list.is_array()) throw DecodeError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    QStringList out;
    for (const auto& item : list)
        out << JsonReader::read<QString>(item, key);
    return out;
}
} // namespace

AppVersion AppVersion::fromJson(const Json& row)
{
    JsonReader r(row);
    AppVersion v;
    v.id = r.required<qint64>("id");
    v.version = r.required<QString>("version");
    v.releaseNotes = r.optional<QString>("release_notes");
    v.createdAt = optionalDate(r, "created_at");
    v.status = r.required<QString>("status");
    return v;
}

AnnouncementData AnnouncementData::fromJson(const Json& row)
{
    JsonReader r(row);
    AnnouncementData a;
    a.id = r.required<qint64>("id");
    a.message = r.required<QString>("message");
    a.severity = r.required<QString>("severity");
    a.date = optionalDate(r, "date");
    a.active = r.required<bool>("active");
    a.affectedVersions = optionalTexts(row, r, "affected_versions");
    return a;
}

} // namespace tarrow
