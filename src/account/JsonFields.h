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

// UUID text in either letter case; DecodeError otherwise.
inline QUuid requireUuid(const QString& text, const char* key)
{
    const QUuid id = json::parseUuid(text);
    if (id.isNull()) throw DecodeError(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
    return id;
}

} // namespace tarrow::jsonfields
