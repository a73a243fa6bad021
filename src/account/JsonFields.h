#pragma once

#include "models/JsonReader.h"
#include "platform/foundation/Json.h"

#include <QUuid>
#include <optional>

namespace tarrow::jsonfields {

// Writes the key only when there is a value: our rows never carry null for "none".
template <typename T> void putOptional(Json& j, const char* key, const std::optional<T>& value)
{
    if (value) j[key] = *value;
}

inline QUuid requireUuid(const QString& text, const char* key)
{
    return uuidOrThrow(text, key);
}

} // namespace tarrow::jsonfields
