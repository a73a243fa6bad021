/*
 * Serialises ordered JSON values to compact text by walking them recursively, and holds the app's
 * JSON-side conversions: escaped strings with UTF-8 repair, doubles in shortest form, UUID text,
 * dates as seconds from a fixed reference moment or as ISO text, and typed reads of object fields.
 * encode builds one std::string through appendValue and appendString, and floats go through
 * formatDouble. decode and tryDecode parse with nlohmann, and tryDecode turns its exceptions into
 * nullopt.
 */
#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarrow::json {

namespace {

// Length of the well-formed UTF-8 sequence at s[i] (no overlongs, surrogates or values past
// U+10FFFF), or 0 when it is malformed.
std::size_t utf8SequenceLength(const std::string& s, std::size_t i)
{
    // byte() reads past the end as 0, which fails every range check. A sequence cut off by the end
    // of the string therefore counts as malformed instead of being read out of bounds.
    const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = byte(i);
    const auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return byte(k) >= lo && byte(k) <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    // The lead byte narrows the first continuation range. 0xE0 needs 0xA0 or more to rule out
    // overlong forms, 0xED stops at 0x9F to rule out surrogates, 0xF0 needs 0x90 to rule out
    // overlongs, and 0xF4 stops at 0x8F to stay within U+10FFFF.
    if (c == 0xE0) return cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
    if (c == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;
    if (c >= 0xE1 && c <= 0xEF) return cont(i + 1) && cont(i + 2) ? 3 : 0;
    if (c == 0xF0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (c == 0xF4) return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    // Bare continuation bytes 0x80 to 0xBF, 0xC0, 0xC1 and 0xF5 and above all end here as invalid
    // lead bytes.
    return 0;
}

void appendString(std::string& out, const std::string& s)
{
    out.push_back('"');
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // Malformed bytes (from a raw byte string) become U+FFFD, so the text stays valid JSON.
            const std::size_t n = utf8SequenceLength(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(s, i, n);
                // Skips the rest of the sequence; the loop's ++i then steps past its last byte.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(char(c));
            }
        }
    }
    out.push_back('"');
}

void appendValue(std::string& out, const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(v.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(v.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += formatDouble(v.get<double>());
        break;
    case Json::value_t::string:
        appendString(out, v.get_ref<const std::string&>());
        break;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& e : v) {
            if (!first) out.push_back(',');
            first = false;
            appendValue(out, e);
        }
        out.push_back(']');
        break;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        // Keys come out in the ordered_json's own order, which is insertion order.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out.push_back(',');
            first = false;
            appendString(out, it.key());
            out.push_back(':');
            appendValue(out, it.value());
        }
        out.push_back('}');
        break;
    }
    // Binary and discarded values have no JSON text, so they are written as null.
    case Json::value_t::binary:
    case Json::value_t::discarded:
        out += "null";
        break;
    }
}

} // namespace

std::string formatDouble(double value)
{
    // NaN and the infinities have no JSON form, so they become null.
    if (!std::isfinite(value)) return "null";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The original prints the shortest digits in plain notation unless the value is below 1e-4 or
    // above 2^54, where it switches to "1e-05" / "1e+17"; a plain whole number loses its ".0".
    char buf[64];
    const auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string scientific(buf, sci.ptr);
    // The exponent is read from the digits after 'e', including the sign, so "1e-05" gives -5.
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    // For 10.0 the scientific text is "1e+01" with exponent 1, so the fixed form "10" is returned.
    // For 0.00001 the exponent is -5, so "1e-05" is kept. For 0.5 the exponent is -1, so "0.5"
    // comes out.
    if (exponent < -4 || std::fabs(value) > 0x1.0p54) return scientific;
    const auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, fixed.ptr);
}

QByteArray encode(const Json& value)
{
    std::string out;
    out.reserve(256);
    appendValue(out, value);
    return QByteArray::fromStdString(out);
}

Json decode(const QByteArray& bytes)
{
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

std::optional<Json> tryDecode(const QByteArray& bytes)
{
    try {
        return decode(bytes);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

QString uuidString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidString()
{
    return uuidString(QUuid::createUuid());
}

QUuid parseUuid(const QString& text)
{
    // The length check keeps only the 36-character hyphenated form, so braced or other forms that
    // QUuid::fromString would accept come back null.
    if (text.size() != 36) return {};
    return QUuid::fromString(text);
}

static const QDateTime& referenceDate()
{
    // Built once on first use; C++ initialises a function-local static in a thread-safe way.
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return ref;
}

double toReferenceSeconds(const QDateTime& date)
{
    // Precision is whole milliseconds, so a date 1.5 s after the reference gives 1.5.
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounds to the nearest millisecond, so 1.5 becomes 1500 ms after the reference.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QString isoDateTime(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseIsoDateTime(const QString& text)
{
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Falls back to plain ISODate for text without fractional seconds; either way the result is
    // converted to UTC.
    if (!d.isValid()) d = QDateTime::fromString(text, Qt::ISODate);
    return d.toUTC();
}

std::optional<QString> stringAt(const Json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<bool> boolAt(const Json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<double> doubleAt(const Json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    // Integers count as well and are converted to double.
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<qint64> intAt(const Json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        // Unsigned values above qint64's maximum, such as 2^63, give nullopt instead of wrapping.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        // Out of range the conversion is undefined; 2^63 is the first double past qint64.
        const double d = it->get<double>();
        // Only whole floats in range convert: 3.0 gives 3 and 3.5 gives nullopt. NaN fails the
        // equality test and the infinities fail the range test.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return qint64(d);
    }
    return std::nullopt;
}

} // namespace tarrow::json
