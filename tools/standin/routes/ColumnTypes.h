#pragma once

#include "Standin.h"

#include <optional>
#include <string>

namespace tarrow::standin {

// Postgres keeps a value written to a text column as text: true becomes "true", 5 becomes "5".
// The schema lists a table's text columns under "text_columns".
void coerceTextColumns(const Json& schema, const std::string& table, Json& values);

// Milliseconds since 1970 when text is an ISO-8601 date-time with a zone ("...Z", "+02:00").
std::optional<long long> instantOf(const std::string& text);

} // namespace tarrow::standin
