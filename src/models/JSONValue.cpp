/*
 * Converts between the library's Json tree and JSONValue recursively, one case per JSON type, so
 * nested objects and arrays map element by element in both directions.
 */
#include "models/JSONValue.h"

#include "models/JsonReader.h"

#include <cmath>

namespace tarrow {

JSONValue JSONValue::fromJson(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return JSONValue(QString::fromStdString(v.get<std::string>()));
    case Json::value_t::number_integer:
        return JSONValue(v.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        // Values above INT64_MAX have no integer slot and become doubles, which loses precision
        // beyond 2^53.
        if (u <= std::uint64_t(INT64_MAX)) return JSONValue(std::int64_t(u));
        return JSONValue(double(u));
    }
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        // A whole number such as 5.0 reads as an integer first, as the original decoder does.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return JSONValue(std::int64_t(d));
        return JSONValue(d);
    }
    case Json::value_t::boolean:
        return JSONValue(v.get<bool>());
    case Json::value_t::object: {
        Object o;
        for (auto it = v.begin(); it != v.end(); ++it)
            o.emplace(QString::fromStdString(it.key()), fromJson(it.value()));
        return JSONValue(std::move(o));
    }
    case Json::value_t::array: {
        Array a;
        for (const auto& e : v)
            a.push_back(fromJson(e));
        return JSONValue(std::move(a));
    }
    case Json::value_t::null:
        return JSONValue(Null{});
    default:
        // Reached for the library's kinds that are not JSON data, such as binary or discarded
        // values.
        throw DecodeError(QStringLiteral("Not a JSON"));
    }
}

Json JSONValue::toJson() const
{
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return Json(v.toStdString());
            else if constexpr (std::is_same_v<T, Object>) {
                Json o = Json::object();
                for (const auto& [k, e] : v)
                    o[k.toStdString()] = e.toJson();
                return o;
            } else if constexpr (std::is_same_v<T, Array>) {
                Json a = Json::array();
                for (const auto& e : v)
                    a.push_back(e.toJson());
                return a;
            } else if constexpr (std::is_same_v<T, Null>)
                return Json(nullptr);
            else
                return Json(v);
        },
        m_value);
}

} // namespace tarrow
