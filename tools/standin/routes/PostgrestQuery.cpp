/*
 * Reads PostgREST-style query parameters into a PostgrestQuery and evaluates them on JSON rows.
 * parse fills the selected columns, filters, order terms, limit, offset, on_conflict and insert
 * columns, while uuidColumns is left to the caller and must be set before badUuidFilter, matches
 * or apply give uuid-aware answers. apply keeps the rows that matches accepts, stable-sorts them
 * by the order terms, records the total, then skips offset rows, stops at limit and projects each
 * row. Every filter comparison goes through compareValue, which picks a numeric, boolean, uuid,
 * timestamp or plain text comparison from the row value's type.
 */
#include "PostgrestQuery.h"

#include "ColumnTypes.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace tarrow::standin {

namespace {
// Only the space character is trimmed, not tabs or newlines; a string of nothing but spaces
// becomes empty.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Splits "a,"b,c",d" on commas outside double quotes, unquoting as it goes.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size())
            cur += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.push_back(cur), cur.clear();
        else
            cur += c;
    }
    out.push_back(cur);
    return out;
}
} // namespace

// Accepts the 8-4-4-4-12 layout with hex digits in either case; braces or any other length are
// refused.
bool isUuidText(const std::string& s)
{
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// Two strings are compared case-insensitively only when both have uuid form; anything else uses
// plain Json equality, so 1 and "1" differ.
bool sameKey(const Json& a, const Json& b, bool uuid)
{
    if (uuid && a.is_string() && b.is_string()) {
        const auto x = a.get<std::string>(), y = b.get<std::string>();
        return isUuidText(x) && isUuidText(y) ? lower(x) == lower(y) : x == y;
    }
    return a == b;
}

// Numbers: the text goes through strtod, so unreadable text counts as 0 (5 against "abc" gives 1).
// Booleans give only 0 or 1, never -1. Objects and arrays are compared by their dumped text.
int compareValue(const Json& value, const std::string& text, bool uuid)
{
    if (value.is_number()) {
        const double v = value.get<double>(), t = std::strtod(text.c_str(), nullptr);
        return v < t ? -1 : (v > t ? 1 : 0);
    }
    if (value.is_boolean()) return (value.get<bool>() ? "true" : "false") == text ? 0 : 1;
    const std::string v = value.is_string() ? value.get<std::string>() : value.dump();
    if (uuid && isUuidText(v) && isUuidText(text)) return lower(v).compare(lower(text));
    // Timestamps compare as instants, whatever their zone or precision.
    if (auto a = instantOf(v), b = instantOf(text); a && b) return *a < *b ? -1 : (*a > *b ? 1 : 0);
    // The raw result of compare is folded into -1, 0 or 1 so that callers can test its sign.
    return v.compare(text) < 0 ? -1 : (v == text ? 0 : 1);
}

// Every entry of the multimap is read, so a repeated key adds one more filter or order term. Any
// key that is not reserved is taken as a column filter.
bool PostgrestQuery::parse(const std::multimap<std::string, std::string>& params, std::string& error)
{
    static const std::vector<std::string> ops = {"eq", "neq", "gt", "gte", "lt", "lte", "in", "is"};
    for (const auto& [key, value] : params) {
        if (key == "select") {
            hasSelect = true;
            std::stringstream ss(value);
            // Entries that are "*" or empty are dropped, so select=* leaves columns empty, which
            // means every column; hasSelect still records that the parameter was sent.
            for (std::string c; std::getline(ss, c, ',');)
                if (trim(c) != "*" && !trim(c).empty()) columns.push_back(trim(c));
        } else if (key == "limit" || key == "offset") {
            // A whole number of no sign, as PostgREST reads it; anything else is refused.
            const bool digits = !value.empty() && value.size() <= 9 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            // At most 9 digits keeps atoi within int range (999999999 fits). "10" passes, while
            // "-1", "1.5" and "" are refused.
            if (!digits) {
                error = "failed to parse " + key + " parameter (" + value + ")";
                return false;
            }
            (key == "limit" ? limit : offset) = std::atoi(value.c_str());
        } else if (key == "columns") {
            // Goes through splitList, so a quoted column name may contain commas.
            for (const auto& c : splitList(value))
                if (!trim(c).empty()) insertColumns.push_back(trim(c));
        } else if (key == "on_conflict") {
            onConflict = value;
        } else if (key == "order") {
            // Example: "name.desc.nullsfirst,id" gives two terms, the second ascending with nulls
            // last. "a,,b" has an empty term, and that is refused.
            std::stringstream ss(value);
            for (std::string term; std::getline(ss, term, ',');) {
                Order o;
                std::stringstream ts(term);
                std::getline(ts, o.column, '.');
                // A column name and nothing else: what PostgREST cannot parse it refuses.
                if (o.column.empty() ||
                    o.column.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS"
                                               "TUVWXYZ0123456789_") != std::string::npos)
                    return error = "failed to parse order (" + value + ")", false;
                for (std::string mod; std::getline(ts, mod, '.');) {
                    if (mod == "desc")
                        o.ascending = false;
                    else if (mod == "nullsfirst")
                        o.nullsFirst = true;
                    else if (mod != "asc" && mod != "nullslast")
                        return error = "bad order " + term, false;
                }
                order.push_back(o);
            }
        } else {
            // The operator is the text before the first dot and the value is everything after it,
            // dots included: "not.eq.a.b" gives negate, op eq and value "a.b".
            const bool negate = value.rfind("not.", 0) == 0;
            const std::string expr = negate ? value.substr(4) : value;
            const auto dot = expr.find('.');
            Filter f{
                key, expr.substr(0, dot), dot == std::string::npos ? "" : expr.substr(dot + 1), {}, negate};
            if (dot == std::string::npos || std::find(ops.begin(), ops.end(), f.op) == ops.end())
                return error = "unknown operator in " + key, false;
            if (f.op == "in") {
                // The list needs its parentheses. "(1,\"a,b\")" gives 1 and a,b, and "()" gives
                // one empty string.
                if (f.value.size() < 2 || f.value.front() != '(' || f.value.back() != ')')
                    return error = "bad list in " + key, false;
                f.list = splitList(f.value.substr(1, f.value.size() - 2));
            }
            filters.push_back(f);
        }
    }
    return true;
}

std::string PostgrestQuery::badUuidFilter() const
{
    for (const auto& f : filters) {
        // The is operator is skipped because its values are null, true or false rather than ids.
        if (!uuidColumns.count(f.column) || f.op == "is") continue;
        const std::vector<std::string> values = f.op == "in" ? f.list : std::vector<std::string>{f.value};
        for (const auto& v : values)
            if (!isUuidText(v)) return v;
    }
    return {};
}

namespace {
// Postgres: a comparison with null is unknown, so neither a filter nor its negation matches.
std::optional<bool> filterHolds(const PostgrestQuery::Filter& f, const Json& v, bool uuid)
{
    // is is checked before the null rule below: "null" matches only null, "true" and "false" match
    // only booleans, and any other value never matches.
    if (f.op == "is")
        return f.value == "null" ? v.is_null()
                                 : v.is_boolean() && (v.get<bool>() ? "true" : "false") == f.value;
    if (v.is_null()) return std::nullopt;
    if (f.op == "in")
        return std::any_of(f.list.begin(), f.list.end(),
                           [&](const std::string& t) { return compareValue(v, t, uuid) == 0; });
    // Every operator other than those named falls through to lte; parse lets no other operator
    // reach this point.
    const int c = compareValue(v, f.value, uuid);
    return f.op == "eq"    ? c == 0
           : f.op == "neq" ? c != 0
           : f.op == "gt"  ? c > 0
           : f.op == "gte" ? c >= 0
           : f.op == "lt"  ? c < 0
                           : c <= 0;
}
} // namespace

bool PostgrestQuery::matches(const Json& row) const
{
    for (const auto& f : filters) {
        // A column missing from the row counts as null. Every filter must hold. A filter that is
        // unknown on a null row fails whether or not it is negated, and otherwise the row passes
        // when holds differs from negate.
        const Json v = row.contains(f.column) ? row[f.column] : Json();
        const auto holds = filterHolds(f, v, uuidColumns.count(f.column) > 0);
        if (!holds || *holds == f.negate) return false;
    }
    return true;
}

Json PostgrestQuery::apply(Json rows, size_t* total) const
{
    std::vector<Json> kept;
    for (auto& row : rows)
        if (matches(row)) kept.push_back(std::move(row));
    // The sort is stable, so rows that tie keep their stored order. Nulls go last unless
    // nullsfirst was given, whatever the direction. Non-null values use Json's own operator<
    // rather than compareValue, so uuid letter case and timestamp zones are not evened out here.
    std::stable_sort(kept.begin(), kept.end(), [&](const Json& a, const Json& b) {
        for (const auto& o : order) {
            const Json x = a.contains(o.column) ? a[o.column] : Json();
            const Json y = b.contains(o.column) ? b[o.column] : Json();
            if (x.is_null() != y.is_null()) return x.is_null() == o.nullsFirst;
            if (x.is_null() || x == y) continue;
            const bool less = x < y;
            return o.ascending ? less : !less;
        }
        return false;
    });
    // The total counts the rows after filtering but before offset and limit.
    if (total) *total = kept.size();
    Json out = Json::array();
    // An offset past the end gives an empty array. A limit of 0 gives none, and -1 sets no cap.
    for (size_t i = size_t(offset); i < kept.size(); ++i) {
        if (limit >= 0 && int(out.size()) >= limit) break;
        out.push_back(project(std::move(kept[i])));
    }
    return out;
}

Json PostgrestQuery::project(Json row) const
{
    // A selected column missing from the row comes back as null rather than being left out.
    if (columns.empty()) return row;
    Json out = Json::object();
    for (const auto& c : columns)
        out[c] = row.contains(c) ? row[c] : Json();
    return out;
}

} // namespace tarrow::standin
