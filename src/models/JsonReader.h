#pragma once

#include "platform/foundation/Errors.h"
#include "platform/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace tarrow {

// A decoding failure: wrong type, missing required key, unknown enumeration value.
class DecodeError : public Error
{
public:
    explicit DecodeError(const QString& detail)
        : Error(QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (%1)")
                    .arg(detail))
    {
    }
};

// UUID text in either letter case; DecodeError otherwise.
inline QUuid uuidOrThrow(const QString& text, const char* key)
{
    const QUuid id = json::parseUuid(text);
    if (id.isNull()) throw DecodeError(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
    return id;
}

// Typed, strict reads out of one JSON object, with the decoding rules of our stored records:
// an absent key or null is "missing"; a present key of the wrong type fails the whole record.
class JsonReader
{
public:
    explicit JsonReader(const Json& object) : m_object(object)
    {
        if (!object.is_object()) throw DecodeError(QStringLiteral("expected an object"));
    }

    bool has(const char* key) const
    {
        auto it = m_object.find(key);
        return it != m_object.end() && !it->is_null();
    }

    // Missing or null gives nullopt; any other mismatch throws.
    template <typename T> std::optional<T> optional(const char* key) const
    {
        auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null()) return std::nullopt;
        return read<T>(*it, key);
    }

    template <typename T> T required(const char* key) const
    {
        auto it = m_object.find(key);
        if (it == m_object.end())
            throw DecodeError(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
        return read<T>(*it, key);
    }

    // Present-but-null for a non-optional field fails, as the original decoder does.
    template <typename T> T requiredIfPresent(const char* key, T fallback) const
    {
        auto it = m_object.find(key);
        if (it == m_object.end()) return fallback;
        return read<T>(*it, key);
    }

    const Json& raw() const { return m_object; }

    template <typename T> static T read(const Json& v, const char* key)
    {
        auto fail = [key](const char* what) {
            return DecodeError(
                QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(what)));
        };
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_boolean()) throw fail("a boolean");
            return v.get<bool>();
        } else if constexpr (std::is_same_v<T, QString>) {
            if (!v.is_string()) throw fail("a string");
            return QString::fromStdString(v.get<std::string>());
        } else if constexpr (std::is_same_v<T, double>) {
            if (!v.is_number()) throw fail("a number");
            return v.get<double>();
        } else if constexpr (std::is_integral_v<T>) {
            return readInteger<T>(v, key);
        } else if constexpr (std::is_same_v<T, Json>) {
            return v;
        } else {
            static_assert(sizeof(T) == 0, "unsupported type");
        }
    }

    template <typename T> static T readInteger(const Json& v, const char* key)
    {
        auto fail = [key] {
            return DecodeError(QStringLiteral("\"%1\" is not a fitting integer").arg(QLatin1String(key)));
        };
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<T>::max())) throw fail();
            return T(u);
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (i < 0 || std::uint64_t(i) > std::uint64_t(std::numeric_limits<T>::max())) throw fail();
            } else {
                if (i < std::int64_t(std::numeric_limits<T>::min()) ||
                    i > std::int64_t(std::numeric_limits<T>::max()))
                    throw fail();
            }
            return T(i);
        }
        if (v.is_number_float()) {
            // A whole number written with a fraction ("5.0") still reads as an integer. The upper
            // bound is exclusive: for 64-bit types double(max) rounds up to 2^63 or 2^64, which
            // does not fit.
            const double d = v.get<double>();
            if (d != std::trunc(d) || d < double(std::numeric_limits<T>::min()) ||
                !(d < double(std::numeric_limits<T>::max()) + 1.0))
                throw fail();
            return T(d);
        }
        throw fail();
    }

    template <typename T> static std::vector<T> readArray(const Json& v, const char* key)
    {
        if (!v.is_array())
            throw DecodeError(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& e : v)
            out.push_back(read<T>(e, key));
        return out;
    }

private:
    const Json& m_object;
};

} // namespace tarrow
