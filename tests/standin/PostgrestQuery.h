#pragma once

#include "Standin.h"

#include <map>
#include <string>
#include <vector>

namespace tarrow::standin {

// The PostgREST subset the client speaks: select=, column=op.value filters (eq, neq, gt, gte, lt,
// lte, in, is), order=col.asc|desc[.nullsfirst|.nullslast], limit=, on_conflict=.
class PostgrestQuery
{
public:
    struct Filter
    {
        std::string column, op, value;
        std::vector<std::string> list; // for in
    };
    struct Order
    {
        std::string column;
        bool ascending = true;
        bool nullsFirst = false;
    };

    // Returns false with an error message when a parameter cannot be read.
    bool parse(const std::multimap<std::string, std::string>& params, std::string& error);

    bool matches(const Json& row) const;
    // Filters, orders and limits rows.
    Json apply(const Json& rows) const;
    Json project(const Json& row) const;

    std::vector<std::string> columns; // empty: all
    std::vector<Filter> filters;
    std::vector<Order> order;
    int limit = -1;
    std::string onConflict;
    bool hasSelect = false;
};

// Compares a row value with a filter's text the way Postgres would for the value's type.
int compareValue(const Json& value, const std::string& text);
bool sameKey(const Json& a, const Json& b);

} // namespace tarrow::standin
