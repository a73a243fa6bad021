#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace tarrow {

// A free-form JSON value (the backend user record's "personalization" column).
class JSONValue
{
public:
    struct Null
    {
        bool operator==(const Null&) const = default;
    };
    using Object = std::map<QString, JSONValue>;
    using Array = std::vector<JSONValue>;
    using Storage = std::variant<QString, std::int64_t, double, bool, Object, Array, Null>;

    JSONValue() : m_value(Null{}) {}
    JSONValue(Storage value) : m_value(std::move(value)) {}

    const Storage& value() const { return m_value; }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_value); }
    template <typename T> const T& get() const { return std::get<T>(m_value); }

    bool operator==(const JSONValue& other) const { return m_value == other.m_value; }

    // Tries string, integer, double, boolean, object, array, null in that order: "5" is a string,
    // 5 an integer, 5.5 a double, true a boolean (never an integer).
    static JSONValue fromJson(const Json& value);
    Json toJson() const;

private:
    Storage m_value;
};

} // namespace tarrow
