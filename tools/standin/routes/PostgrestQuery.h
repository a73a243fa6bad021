#pragma once

#include "Standin.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarrow::standin {

// The PostgREST subset the clients speak: select=, column=[not.]op.value filters (eq, neq, gt,
// gte, lt, lte, in, is), order=col.asc|desc[.nullsfirst|.nullslast], limit=, offset=,
// on_conflict=, and columns= for inserts. An order term that is not a column name and its modifiers
// is refused (400), as the hosted service refuses what it cannot parse. (Paging by a "Range" header cannot be
// served: the HTTP library answers such a header itself, with 416, before any route sees it.)
class PostgrestQuery
{
public:
    struct Filter
    {
        std::string column, op, value;
        std::vector<std::string> list; // for in
        bool negate = false;           // not.<op>
    };
    struct Order
    {
        std::string column;
        bool ascending = true;
        bool nullsFirst = false;
    };

    // Returns false with an error message when a parameter cannot be read.
    bool parse(const std::multimap<std::string, std::string>& params, std::string& error);

    // A filter on a uuid column whose value is no uuid (Postgres refuses it), or empty.
    std::string badUuidFilter() const;

    bool matches(const Json& row) const;
    // Filters, orders and limits rows; total (when given) gets the count before offset and limit.
    Json apply(Json rows, size_t* total = nullptr) const;
    Json project(Json row) const;

    std::vector<std::string> columns; // empty: all
    std::vector<Filter> filters;
    std::vector<Order> order;
    int limit = -1;
    int offset = 0;
    std::string onConflict;
    std::vector<std::string> insertColumns; // columns=: the keys of an insert body that count
    bool hasSelect = false;
    std::set<std::string> uuidColumns; // set by the caller from the table's schema
};

// Compares a row value with a filter's text the way Postgres would for the value's type: uuid
// values by value (either letter case), text exactly.
int compareValue(const Json& value, const std::string& text, bool uuid = false);
bool sameKey(const Json& a, const Json& b, bool uuid = false);
bool isUuidText(const std::string& text);

} // namespace tarrow::standin
