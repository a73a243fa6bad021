// /rest/v1: tables with row-level rules, and the remote procedures.
#include "ColumnTypes.h"
#include "PostgrestQuery.h"
#include "Standin.h"
#include "TablePolicy.h"
#include "TableScan.h"

#include <httplib.h>

#include <algorithm>
#include <optional>

namespace tarrow::standin {

namespace {
// What a table accepts: a row is at most this big, and a write-only log keeps its newest rows only.
constexpr std::size_t kMaxRowBytes = 1024 * 1024;
constexpr std::size_t kMaxLogRowBytes = 64 * 1024;
constexpr int kLogRowsKept = 1000;

void pgError(httplib::Response& res, int status, const std::string& code, const std::string& message)
{
    reply(res, status, Json{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}});
}

struct TableRequest
{
    std::string table;
    Caller caller;
    PostgrestQuery query;
    bool single = false;
    bool minimal = false;
    bool mergeDuplicates = false;
    bool ignoreDuplicates = false;
    bool countExact = false;
};

void invalidUuid(httplib::Response& res, const std::string& bad)
{
    pgError(res, 400, "22P02", "invalid input syntax for type uuid: \"" + bad + "\"");
}

// Common checks of every table request; false when the reply has been written.
bool prepare(Standin& s, const httplib::Request& req, httplib::Response& res, TableRequest& t)
{
    if (!s.apiKeyValid(req)) return pgError(res, 401, "PGRST000", "Invalid API key"), false;
    Refusal refusal;
    auto caller = s.resolve(req, &refusal);
    if (!caller) return pgError(res, refusal.status, refusal.code, refusal.message), false;
    t.caller = *caller;
    t.table = req.matches[1];
    if (!s.schema.contains(t.table)) return pgError(res, 404, "42P01", "relation does not exist"), false;
    if (!TablePolicy::roleHasGrant(t.table, t.caller))
        return pgError(res, 401, "42501", "permission denied for table " + t.table), false;
    const auto params = urlQuery(req);
    for (const auto& [key, value] : params)
        if (!validUtf8(key) || !validUtf8(value))
            return pgError(res, 400, "PGRST100", "invalid UTF-8 in the query string"), false;
    std::string error;
    if (!t.query.parse(params, error)) return pgError(res, 400, "PGRST100", error), false;
    t.query.uuidColumns = s.uuidColumns(t.table);
    if (const std::string bad = t.query.badUuidFilter(); !bad.empty())
        return pgError(res, 400, "22P02", "invalid input syntax for type uuid: \"" + bad + "\""), false;
    const auto& known = s.schema[t.table]["columns"];
    auto unknown = [&](const std::string& c) {
        return std::find(known.begin(), known.end(), Json(c)) == known.end();
    };
    for (const auto& c : t.query.columns)
        if (unknown(c)) return pgError(res, 400, "42703", "column does not exist: " + c), false;
    for (const auto& f : t.query.filters)
        if (unknown(f.column)) return pgError(res, 400, "42703", "column does not exist: " + f.column), false;
    for (const auto& o : t.query.order)
        if (unknown(o.column)) return pgError(res, 400, "42703", "column does not exist: " + o.column), false;
    for (const auto& c : t.query.insertColumns)
        if (unknown(c)) return pgError(res, 400, "PGRST204", "Unknown column " + c), false;
    t.single = req.get_header_value("Accept").find("vnd.pgrst.object") != std::string::npos;
    const std::string prefer = req.get_header_value("Prefer");
    t.minimal = prefer.find("return=minimal") != std::string::npos ||
                (req.method != "GET" && prefer.find("return=representation") == std::string::npos);
    t.countExact = prefer.find("count=exact") != std::string::npos;
    t.mergeDuplicates = prefer.find("resolution=merge-duplicates") != std::string::npos;
    t.ignoreDuplicates = prefer.find("resolution=ignore-duplicates") != std::string::npos;
    return true;
}

void respondRows(httplib::Response& res, const TableRequest& t, Json rows, int okStatus)
{
    if (t.single) {
        if (rows.size() != 1)
            return pgError(res, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned");
        return reply(res, okStatus, rows[0]);
    }
    // An insert answers 201 Created also without a body; an update or delete without one, 204.
    if (t.minimal) return reply(res, okStatus == 201 ? 201 : 204, Json());
    reply(res, okStatus, rows);
}

void handleSelect(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    TableRequest t;
    Json teams = Json::array();
    std::unique_lock lock(s.mutex);
    if (!prepare(s, req, res, t)) return;
    if (t.table == "teams") teams = TablePolicy::activeTeams(s, t.caller);
    // The stored text is read as at one moment (TableScan); parsing, filtering and writing the
    // reply happen outside the lock, so a large table or reply holds up no other request. Nobody
    // reads a write-only log: its rows are not even loaded.
    std::vector<StoredText> stored;
    if (!TablePolicy::isWriteOnly(t.table))
        stored = TableScan::texts(s, lock, t.table);
    else
        lock.unlock();
    std::size_t storedBytes = 0;
    for (const StoredText& row : stored)
        storedBytes += row.text.size();
    const ReplyBudget::Lease lease(s.replyBudget, storedBytes);
    Json visible = Json::array();
    for (StoredText& stored : stored) {
        // A row damaged since the start is left out (and set aside at the next one).
        Json row = Json::parse(stored.text, nullptr, false);
        std::string().swap(stored.text);
        if (row.is_object() && TablePolicy::canRead(t.table, t.caller, row, teams))
            visible.push_back(std::move(row));
    }
    t.minimal = false;
    size_t total = 0;
    Json rows = t.query.apply(std::move(visible), &total);
    // As PostgREST: the rows' place in the whole result, and the total when asked to count.
    const std::string of = t.countExact ? std::to_string(total) : "*";
    const size_t first = size_t(t.query.offset);
    res.set_header("Content-Range", rows.empty() ? "*/" + of
                                                 : std::to_string(first) + "-" +
                                                       std::to_string(first + rows.size() - 1) + "/" + of);
    respondRows(res, t, std::move(rows), 200);
}

// A row too big for its table: 413 written.
bool tooBig(httplib::Response& res, const std::string& table, const Json& row)
{
    const std::size_t limit = TablePolicy::isWriteOnly(table) ? kMaxLogRowBytes : kMaxRowBytes;
    if (row.dump(-1, ' ', false, Json::error_handler_t::replace).size() <= limit) return false;
    pgError(res, 413, "54000", "row is larger than " + std::to_string(limit / 1024) + " kB");
    return true;
}

// A write-only log takes small rows: a body far beyond them is not even read.
bool oversized(const httplib::Request& req, const std::string& table)
{
    return TablePolicy::isWriteOnly(table) && req.body.size() > kMaxRowBytes;
}

// The body the route parsed before the lock was taken (a big one holds up nobody else); a log body
// far beyond its rows is neither parsed there nor here.
std::optional<Json> bodyOf(const httplib::Request& req)
{
    if (oversized(req, req.matches[1])) return std::nullopt;
    return parseBody(req);
}

bool unknownColumn(Standin& s, const std::string& table, const Json& values, std::string& column)
{
    const auto& known = s.schema[table]["columns"];
    for (auto it = values.begin(); it != values.end(); ++it)
        if (std::find(known.begin(), known.end(), Json(it.key())) == known.end())
            return column = it.key(), true;
    return false;
}

// An eq or in filter on a uuid primary key: the rows it names are found by the key's index.
const PostgrestQuery::Filter* keyFilter(Standin& s, const TableRequest& t)
{
    const std::string pk = s.schema[t.table].value("primary_key", "id");
    if (!t.query.uuidColumns.count(pk)) return nullptr;
    for (const auto& f : t.query.filters)
        if (f.column == pk && !f.negate && (f.op == "eq" || f.op == "in")) return &f;
    return nullptr;
}

std::vector<StoredRow> namedRows(Standin& s, const TableRequest& t, const PostgrestQuery::Filter& f)
{
    const std::string pk = s.schema[t.table].value("primary_key", "id");
    std::vector<StoredRow> named;
    for (const std::string& value : f.op == "in" ? f.list : std::vector<std::string>{f.value}) {
        auto row = s.store.rowByKey(t.table, s.rowKey(t.table, Json{{pk, value}}));
        if (row &&
            std::none_of(named.begin(), named.end(), [&](const StoredRow& r) { return r.rid == row->rid; }))
            named.push_back(std::move(*row));
    }
    return named;
}

// Whether the query and the read rule may let a write touch a row.
struct Candidate
{
    const TableRequest& t;
    Json teams;
    bool operator()(const Json& row) const
    {
        return row.is_object() && TablePolicy::canRead(t.table, t.caller, row, teams) && t.query.matches(row);
    }
};

// The rows a write by anything but its key may touch, as they are when it takes effect: those a
// read of the table at one moment found (scanned), and those written since the mark, as they are
// now. Inside the write's transaction, so that no other process writes in between.
std::vector<StoredRow> candidateRows(Standin& s, const Candidate& candidate, std::vector<long long> rids,
                                     const Store::WriteMark& mark)
{
    std::vector<StoredRow> out;
    auto written = s.store.rowsWrittenSince(mark);
    if (!written) {
        // Another process wrote the file meanwhile: the table is read again as it is now.
        for (StoredRow& row : s.store.rows(candidate.t.table))
            if (candidate(row.doc)) out.push_back(std::move(row));
        return out;
    }
    rids.insert(rids.end(), written->begin(), written->end());
    std::sort(rids.begin(), rids.end());
    rids.erase(std::unique(rids.begin(), rids.end()), rids.end());
    for (const long long rid : rids)
        if (auto row = s.store.rowByRid(candidate.t.table, rid); row && candidate(row->doc))
            out.push_back(std::move(*row));
    return out;
}

// Runs write on each row the request may touch, as the row is now, in one transaction (committed
// when every write returned true). The lock is held on entry and on return; a write by anything
// but its key reads the table without it (TableScan), then brings what it found up to the moment
// it writes. False after a write refused.
bool writeRows(Standin& s, std::unique_lock<FairMutex>& lock, const TableRequest& t,
               const std::function<bool(StoredRow&)>& write)
{
    const PostgrestQuery::Filter* byKey = keyFilter(s, t);
    std::optional<Store::WriteMark> mark;
    std::optional<Candidate> candidate;
    std::vector<long long> scanned;
    if (!byKey) {
        candidate.emplace(
            Candidate{t, t.table == "teams" ? TablePolicy::activeTeams(s, t.caller) : Json::array()});
        mark.emplace(s.store);
        for (const StoredText& stored : TableScan::texts(s, lock, t.table))
            if ((*candidate)(Json::parse(stored.text, nullptr, false))) scanned.push_back(stored.rid);
        lock.lock();
    }
    Store::Transaction tx(s.store);
    std::vector<StoredRow> rows =
        byKey ? namedRows(s, t, *byKey) : candidateRows(s, *candidate, std::move(scanned), *mark);
    for (StoredRow& row : rows)
        if (!write(row)) return false;
    tx.commit();
    return true;
}

void handleUpdate(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    auto body = bodyOf(req);
    std::unique_lock lock(s.mutex);
    TableRequest t;
    if (!prepare(s, req, res, t)) return;
    if (!body || !body->is_object()) return pgError(res, 400, "PGRST102", "Invalid body");
    coerceTextColumns(s.schema, t.table, *body);
    std::string column;
    if (unknownColumn(s, t.table, *body, column))
        return pgError(res, 400, "PGRST204", "Unknown column " + column);
    if (!TablePolicy::forbiddenColumn(t.table, *body).empty())
        return pgError(res, 403, "42501", "permission denied for table " + t.table);
    if (std::string bad; !s.normaliseUuids(t.table, *body, bad)) return invalidUuid(res, bad);
    // One request is one transaction: stored only when every row passed, answered once committed.
    Json updated = Json::array();
    const bool written = writeRows(s, lock, t, [&](StoredRow& stored) {
        const Json& row = stored.doc;
        if (!TablePolicy::canRead(s, t.table, t.caller, row) ||
            !TablePolicy::canUpdateRow(s, t.table, t.caller, row) || !t.query.matches(row))
            return true;
        Json next = row;
        next.update(*body);
        if (!TablePolicy::canUpdateRow(s, t.table, t.caller, next) ||
            !TablePolicy::canChangeRow(t.table, row, next))
            return pgError(res, 403, "42501", "new row violates row-level security policy"), false;
        if (tooBig(res, t.table, next)) return false;
        s.store.updateRow(stored.rid, s.rowKey(t.table, next), next);
        updated.push_back(t.query.project(next));
        return true;
    });
    lock.unlock();
    if (written) respondRows(res, t, std::move(updated), 200);
}

void handleInsert(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    auto body = bodyOf(req);
    std::unique_lock lock(s.mutex);
    TableRequest t;
    if (!prepare(s, req, res, t)) return;
    if (oversized(req, t.table)) return pgError(res, 413, "54000", "request body is too large");
    if (!body || !(body->is_object() || body->is_array()))
        return pgError(res, 400, "PGRST102", "Invalid body");
    Json rows = body->is_array() ? *body : Json::array({*body});
    // columns=: only these keys of each object count; a missing one is null (PostgREST's bulk form).
    if (!t.query.insertColumns.empty())
        for (auto& row : rows) {
            if (!row.is_object()) continue;
            Json picked = Json::object();
            for (const auto& c : t.query.insertColumns)
                picked[c] = row.contains(c) ? row[c] : Json();
            row = std::move(picked);
        }
    const std::string pk =
        t.query.onConflict.empty() ? s.schema[t.table].value("primary_key", "id") : t.query.onConflict;
    const bool pkIsUuid = s.uuidColumns(t.table).count(pk) > 0;
    const bool byPrimaryKey = pk == s.schema[t.table].value("primary_key", "id");
    // One request is one transaction: stored only when every row passed, answered once committed.
    Store::Transaction tx(s.store);
    // Another conflict column than the key is looked for among the rows; the key by its index.
    std::vector<StoredRow> scanned;
    if (!byPrimaryKey) scanned = s.store.rows(t.table);
    Json written = Json::array();
    for (Json row : rows) {
        coerceTextColumns(s.schema, t.table, row);
        std::string column;
        if (!row.is_object() || unknownColumn(s, t.table, row, column))
            return pgError(res, 400, "PGRST204", "Unknown column " + column);
        if ((!row.contains(pk) || row[pk].is_null()) && pk == "id") row["id"] = s.newUuid();
        if (std::string bad; !s.normaliseUuids(t.table, row, bad)) return invalidUuid(res, bad);
        std::optional<StoredRow> existing;
        if (byPrimaryKey && row.contains(pk) && !row[pk].is_null()) {
            existing = s.store.rowByKey(t.table, s.rowKey(t.table, row));
        } else if (!byPrimaryKey) {
            auto it = std::find_if(scanned.begin(), scanned.end(), [&](const StoredRow& r) {
                return r.doc.contains(pk) && row.contains(pk) && sameKey(r.doc[pk], row[pk], pkIsUuid);
            });
            if (it != scanned.end()) existing = *it;
        }
        const bool merging = t.mergeDuplicates || t.ignoreDuplicates;
        if (!existing || !merging) {
            if (!TablePolicy::canInsert(s, t.table, t.caller, row))
                return pgError(res, 403, "42501", "new row violates row-level security policy");
            if (existing) return pgError(res, 409, "23505", "duplicate key value violates unique constraint");
        }
        if (existing) {
            if (t.ignoreDuplicates) continue;
            Json next = existing->doc;
            next.update(row);
            if (!TablePolicy::canUpdateRow(s, t.table, t.caller, existing->doc) ||
                !TablePolicy::canUpdateRow(s, t.table, t.caller, next) ||
                !TablePolicy::canChangeRow(t.table, existing->doc, next) ||
                !TablePolicy::forbiddenColumn(t.table, row).empty())
                return pgError(res, 403, "42501", "new row violates row-level security policy");
            if (tooBig(res, t.table, next)) return;
            s.store.updateRow(existing->rid, s.rowKey(t.table, next), next);
            for (auto& r : scanned)
                if (r.rid == existing->rid) r.doc = next;
            written.push_back(t.query.project(next));
            continue;
        }
        Json full = Json::object();
        for (const auto& c : s.schema[t.table]["columns"])
            full[c.get<std::string>()] = row.value(c.get<std::string>(), Json());
        if (tooBig(res, t.table, full)) return;
        const long long rid = s.insertRow(t.table, full);
        if (!byPrimaryKey) scanned.push_back({rid, full});
        written.push_back(t.query.project(full));
    }
    if (TablePolicy::isWriteOnly(t.table)) s.store.trimRows(t.table, kLogRowsKept);
    tx.commit();
    lock.unlock();
    respondRows(res, t, std::move(written), 201);
}

void handleDelete(Standin& s, const httplib::Request& req, httplib::Response& res)
{
    std::unique_lock lock(s.mutex);
    TableRequest t;
    if (!prepare(s, req, res, t)) return;
    if (t.table != "sessions") return pgError(res, 403, "42501", "permission denied for table " + t.table);
    Json removed = Json::array();
    writeRows(s, lock, t, [&](StoredRow& stored) {
        if (!TablePolicy::canUpdateRow(s, t.table, t.caller, stored.doc) || !t.query.matches(stored.doc))
            return true;
        s.store.deleteRow(stored.rid);
        removed.push_back(std::move(stored.doc));
        return true;
    });
    lock.unlock();
    respondRows(res, t, std::move(removed), 200);
}
} // namespace

void addRestRoutes(httplib::Server& server, Standin& s)
{
    const std::string table = R"(/rest/v1/([A-Za-z0-9_]+))";
    addRpcRoutes(server, s);
    s.route(server, "GET", table, [&s](const auto& req, auto& res) { handleSelect(s, req, res); });
    const auto unread = [](const httplib::Request& req) { return oversized(req, req.matches[1]); };
    s.route(
        server, "POST", table, [&s](const auto& req, auto& res) { handleInsert(s, req, res); }, unread);
    s.route(
        server, "PATCH", table, [&s](const auto& req, auto& res) { handleUpdate(s, req, res); }, unread);
    s.route(server, "DELETE", table, [&s](const auto& req, auto& res) { handleDelete(s, req, res); });
}

} // namespace tarrow::standin
