/*
 * Makes values look as Postgres would return them. coerceTextColumns rewrites booleans and numbers
 * in a table's listed text columns as text. instantOf turns a zoned ISO-8601 date-time into epoch
 * milliseconds.
 */
#include "ColumnTypes.h"

#include <QDateTime>
#include <QString>

namespace tarrow::standin {

void coerceTextColumns(const Json& schema, const std::string& table, Json& values)
{
    if (!values.is_object() || !schema.contains(table)) return;
    const Json texts = schema[table].value("text_columns", Json::array());
    for (const auto& column : texts) {
        const std::string name = column.get<std::string>();
        if (!values.contains(name)) continue;
        Json& v = values[name];
        // dump gives the JSON text, so true becomes "true" and 5 becomes "5"; strings, null,
        // objects and arrays stay as they are.
        if (v.is_boolean() || v.is_number()) v = v.dump();
    }
}

std::optional<long long> instantOf(const std::string& text)
{
    // Only full date-times with a time part; plain words and numbers stay text.
    if (text.size() < 20 || text[4] != '-' || text[10] != 'T') return std::nullopt;
    const QString s = QString::fromStdString(text);
    // The form with milliseconds is tried first, then the plain ISO form.
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate);
    // Text without a zone parses as local time and is refused, so only text that names its zone
    // yields an instant.
    if (!d.isValid() || d.timeSpec() == Qt::LocalTime) return std::nullopt;
    return d.toMSecsSinceEpoch();
}

} // namespace tarrow::standin
