#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>
#include <optional>

// QString as a JSON string, so records can hold QString fields and use nlohmann's get<>/operator=.
namespace nlohmann {
template <> struct adl_serializer<QString>
{
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    template <typename J> static void from_json(const J& j, QString& s)
    {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
} // namespace nlohmann

namespace tarrow {

// Key order is part of our file formats, so every file and body uses the ordered variant.
using Json = nlohmann::ordered_json;

namespace json {

// Compact text as the original's encoder writes it: no spaces, keys in insertion order, "/" escaped
// as "\/", non-ASCII as UTF-8, whole doubles without a fraction ("10", not "10.0").
QByteArray encode(const Json& value);
// Strict parse; throws nlohmann::json::exception on malformed input or invalid UTF-8.
Json decode(const QByteArray& bytes);
// Parse that yields nullopt instead of throwing.
std::optional<Json> tryDecode(const QByteArray& bytes);

// Shortest text that reads back as the same double, integral values without ".0".
std::string formatDouble(double value);

// UUIDs are written upper-case without braces: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString uuidString(const QUuid& uuid);
QString newUuidString();
// Accepts the upper- or lower-case form; a null QUuid when the text is not a UUID.
QUuid parseUuid(const QString& text);

// Dates are written as seconds since 2001-01-01T00:00:00Z (a double).
double toReferenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// ISO-8601 with fractional seconds in UTC: "2026-01-01T12:00:00.123Z".
QString isoDateTime(const QDateTime& date);
QDateTime parseIsoDateTime(const QString& text);

// Typed reads for tolerant decoders: the value at key when present with the right type.
std::optional<QString> stringAt(const Json& object, const char* key);
std::optional<bool> boolAt(const Json& object, const char* key);
std::optional<double> doubleAt(const Json& object, const char* key);
std::optional<qint64> intAt(const Json& object, const char* key);

} // namespace json
} // namespace tarrow
