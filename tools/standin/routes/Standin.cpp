/*
 * Holds the shared helpers and the core of the Standin class: encoding, query parsing, uuid and
 * key normalisation, mail limits, the request log, route wrapping and injected faults. The
 * constructor loads the schema, opens the store (seeding fixtures only through the open callback),
 * replaces set-aside users, then resets the in-memory state. Each route is wrapped so the body is
 * parsed before the handler runs and the request is logged after it, under mutex. applyFault finds
 * the first matching fault under the lock, then waits and answers outside it.
 */
#include "Standin.h"

#include "BodyParsing.h"
#include "PostgrestQuery.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace tarrow::standin {

namespace {

// URL-safe alphabet without padding: a 32-byte SHA-256 digest becomes 43 characters instead of 44.
std::string base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Secrets a client sends in bodies; the request log shows them as "<redacted>".
Json redact(const Json& value)
{
    // Keys match exactly and case-sensitively; a matching key hides its whole value, even an
    // object or array, while other values are searched at any depth.
    static const char* secret[] = {"password",  "refresh_token", "access_token", "code_verifier",
                                   "auth_code", "token",         "token_hash"};
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool hide = std::any_of(std::begin(secret), std::end(secret),
                                          [&](const char* k) { return it.key() == k; });
            out[it.key()] = hide ? Json("<redacted>") : redact(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(redact(v));
        return out;
    }
    return value;
}
} // namespace

// Decoding replaces invalid sequences, so re-encoding gives different bytes exactly when the input
// was not valid UTF-8.
bool validUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() ==
           QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

void reply(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    // A null body leaves the reply empty but still typed as JSON.
    res.set_content(std::string(), "application/json");
    // Text that came in as bytes may be no UTF-8: it is shown, never a reason to fail the reply.
    // Moved into place: a large reply is not copied once more.
    if (!body.is_null()) res.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {
std::string percentDecode(const std::string& text)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}
} // namespace

std::string percentEncode(const std::string& text)
{
    // Unreserved characters stay as they are and every other byte becomes %XX in upper-case hex: a
    // space gives %20, the two UTF-8 bytes of "é" give %C3%A9.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reads the raw target, so repeated keys all survive in the multimap and '+' is not turned into a
// space. Items left empty by "&&" or a trailing "&" are skipped, and an item without '=' maps to
// "": "a=1&b" gives a→"1", b→"".
std::multimap<std::string, std::string> urlQuery(const httplib::Request& req)
{
    std::multimap<std::string, std::string> out;
    const auto q = req.target.find('?');
    if (q == std::string::npos) return out;
    const std::string query = req.target.substr(q + 1);
    size_t start = 0;
    // Uses <= so the last item, which has no '&' after it, is still read: for "a=1&b" (size 5)
    // start goes 0, 4, then 6, which ends the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const auto eq = item.find('=');
            out.emplace(percentDecode(item.substr(0, eq)),
                        eq == std::string::npos ? "" : percentDecode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The digest of the text's bytes, base64url-encoded without padding: always 43 characters.
std::string sha256Base64Url(const std::string& text)
{
    return base64Url(QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256));
}

bool plausibleEmail(const std::string& email)
{
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('.', at) != std::string::npos &&
           email.find(' ') == std::string::npos && email.back() != '.';
}

Standin::Standin(std::string fixturesDir, std::string anonKey, const std::string& dataFile)
    : m_fixturesDir(std::move(fixturesDir)), m_anonKey(std::move(anonKey))
{
    // Loaded before the store is opened: the seeding callback walks the schema's tables.
    schema = loadFixture("schema");
    // A store that ends with the process protects nothing past it: a cheap hash keeps tests quick.
    m_hashCost = dataFile.empty() ? 1 : 0;
    opened = store.open(dataFile, [this] { seedFixtures(); });
    // A store file that opened as newer or unusable gets the same cost as a store that ends with
    // the process.
    if (opened.how == Store::Opened::newer || opened.how == Store::Opened::unusable) m_hashCost = 1;
    replaceSetAsideUsers();
    // false keeps stored rows and clears only the scripted in-memory state.
    reset(false);
    try {
        clearSpentSuccessors();
    } catch (const StoreError&) {
        // A file that cannot be written now (a full disk) is swept again while the program runs.
    }
}

// A user whose own row had to be set aside could not go on (the application waits for that row,
// and only the sign-up makes one): a new one takes its place, the damaged one stays aside.
void Standin::replaceSetAsideUsers()
{
    // Skips rows of other tables, keys that do not parse to a JSON string (keys are JSON dumps, as
    // rowKey makes them), ids without an account and ids that already have a row again.
    for (const SetAsideRow& aside : opened.setAside) {
        if (aside.table != "users") continue;
        const Json key = Json::parse(aside.key, nullptr, false);
        if (!key.is_string()) continue;
        const auto account = accountById(key.get<std::string>());
        if (!account || store.rowByKey("users", aside.key)) continue;
        Json row = Json::object();
        // Every schema column starts as null, so the new row carries the full column set.
        for (const auto& c : schema["users"]["columns"])
            row[c.get<std::string>()] = nullptr;
        const auto name = [&](const char* field) {
            const Json value = account->userMetadata.value(field, Json());
            // Metadata that is missing or not a string becomes an empty name.
            return value.is_string() ? value : Json("");
        };
        row["id"] = account->id;
        row["email"] = account->email;
        row["first_name"] = name("firstName");
        row["last_name"] = name("lastName");
        row["words_spoken"] = 0;
        row["words_per_minute"] = 0;
        row["total_speaking_time_seconds"] = 0;
        row["total_speaking_sessions"] = 0;
        row["is_affiliate"] = false;
        // Six random bytes give eight base64url characters after "REF".
        row["referral_code"] = "REF" + randomToken(6);
        row["created_at"] = isoNow();
        insertRow("users", row);
    }
}

Json Standin::loadFixture(const std::string& name) const
{
    std::ifstream in(m_fixturesDir + "/" + name + ".json");
    // A missing file counts as no rows; a file that is there but malformed throws, since
    // exceptions are allowed in the parse.
    if (!in) return Json::array();
    return Json::parse(in, nullptr, true);
}

void Standin::seedFixtures()
{
    for (auto it = schema.begin(); it != schema.end(); ++it) {
        std::string bad;
        for (Json row : loadFixture(it.key())) {
            // The check's result and the rejected value are not used here; the row is inserted
            // either way.
            normaliseUuids(it.key(), row, bad);
            insertRow(it.key(), row);
        }
    }
    // Accounts are made after every table is seeded, with fixture ids lowered like other uuids.
    for (const auto& a : loadFixture("auth_users"))
        createAccount(a.value("email", ""), a.value("password", ""), a.value("confirmed", false),
                      a.value("user_metadata", Json::object()), "email", lower(a.value("id", "")));
}

void Standin::reset(bool stored)
{
    // Only a stored reset clears and reseeds the store, inside one transaction; the state below is
    // reset either way.
    if (stored) {
        Store::Transaction tx(store);
        store.clearAll();
        seedFixtures();
        tx.commit();
    }
    ssoConnections = loadFixture("sso_connections");
    bugReports = Json::array();
    mail.clear();
    oauthIdentity =
        Json{{"email", "oauth.user@example.com"}, {"user_metadata", {{"full_name", "Olivia  Oauth User"}}}};
    pkceCodes = Json::object();
    log = Json::array();
    faults.clear();
    anyFaults = false;
    clockOffset = 0;
    signInLimits = SignInLimits();
}

long long Standin::now() const
{
    return QDateTime::currentSecsSinceEpoch() + clockOffset;
}

std::string Standin::isoNow() const
{
    return QDateTime::fromSecsSinceEpoch(now(), Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::string Standin::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string Standin::randomToken(int bytes)
{
    // bytes random bytes, base64url-encoded: 24 bytes give 32 characters.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return base64Url(raw);
}

std::string Standin::rowKey(const std::string& table, const Json& row) const
{
    // The primary key defaults to "id"; a row without it, or with a null one, has the empty key.
    const std::string pk = schema.contains(table) ? schema[table].value("primary_key", "id") : "id";
    if (!row.is_object() || !row.contains(pk) || row[pk].is_null()) return {};
    // uuids are one key whatever their letter case.
    if (row[pk].is_string() && uuidColumns(table).count(pk))
        return Json(lower(row[pk].get<std::string>())).dump();
    // A JSON dump, so the string "5" ("\"5\"") and the number 5 ("5") stay different keys.
    return row[pk].dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool Standin::knownCaller(const httplib::Request& req)
{
    // A wrong apikey header refuses the caller; no header at all does not.
    if (req.has_header("apikey") && !apiKeyValid(req)) return false;
    const std::string auth = req.get_header_value("Authorization");
    // No bearer token (any other Authorization included) or the anon key passes without the lock;
    // any other token must resolve to a session.
    if (auth.rfind("Bearer ", 0) != 0 || auth == "Bearer " + m_anonKey) return true;
    std::lock_guard lock(mutex);
    return resolve(req).has_value();
}

bool Standin::apiKeyValid(const httplib::Request& req) const
{
    return req.get_header_value("apikey") == m_anonKey;
}

std::set<std::string> Standin::uuidColumns(const std::string& table) const
{
    std::set<std::string> out;
    if (!schema.contains(table)) return out;
    for (const auto& c : schema[table].value("uuid_columns", Json::array()))
        out.insert(c.get<std::string>());
    return out;
}

bool Standin::normaliseUuids(const std::string& table, Json& row, std::string& bad) const
{
    // A non-object row passes; absent or null uuid columns are skipped.
    if (!row.is_object()) return true;
    for (const auto& column : uuidColumns(table)) {
        if (!row.contains(column) || row[column].is_null()) continue;
        const Json& value = row[column];
        if (!value.is_string() || !isUuidText(value.get<std::string>())) {
            // Stops at the first bad value, reporting a string as it is and anything else dumped;
            // columns checked before it are already lowered.
            bad = value.is_string() ? value.get<std::string>() : value.dump();
            return false;
        }
        row[column] = lower(value.get<std::string>());
    }
    return true;
}

std::string Standin::mailRefusal(const std::string& email)
{
    // An empty answer allows the mail.
    if (!authLimits) return {};
    int lastHour = 0;
    for (const auto& m : mail) {
        if (m.sentAt > now() - 3600) ++lastHour;
        // The first mail to the same address within the interval refuses at once: with a 60 s
        // interval and a mail 20 s old the message says 40 seconds.
        if (lower(m.email) == lower(email) && now() - m.sentAt < mailIntervalSeconds)
            return "For security purposes, you can only request this after " +
                   std::to_string(mailIntervalSeconds - (now() - m.sentAt)) + " seconds.";
    }
    return lastHour >= mailsPerHour ? "email rate limit exceeded" : "";
}

MailItem& Standin::sendMail(const std::string& email, const std::string& kind, const std::string& redirectTo)
{
    if (authLimits) {
        // Only the newest code of an address is valid; mail older than its codes is dropped.
        std::erase_if(mail, [&](const MailItem& m) { return m.sentAt + 3600 < now(); });
        for (auto& m : mail)
            if (lower(m.email) == lower(email)) m.used = true;
    }
    MailItem item;
    item.email = email;
    item.kind = kind;
    // Six digits, 100000 to 999999.
    item.token = std::to_string(100000 + QRandomGenerator::system()->bounded(900000));
    item.tokenHash = randomToken(24);
    item.redirectTo = redirectTo;
    item.sentAt = now();
    mail.push_back(item);
    return mail.back();
}

void Standin::logEntry(const httplib::Request& req, int status, bool fault)
{
    // Both callers in this file hold mutex while it runs.
    if (!keepLog) return;
    Json query = Json::object();
    for (const auto& [k, v] : urlQuery(req))
        query[k] = v;
    Json body;
    if (!req.body.empty()) {
        // Large bodies are shown by their size only; the log must not grow by what clients send.
        constexpr std::size_t kLoggedBodyBytes = 256 * 1024;
        // Bodies over 256 KiB and bodies that do not parse both log as their byte count.
        Json parsed =
            req.body.size() > kLoggedBodyBytes ? Json(Json::value_t::discarded) : parseBounded(req.body);
        body =
            parsed.is_discarded() ? Json("<" + std::to_string(req.body.size()) + " bytes>") : redact(parsed);
    }
    const std::string auth = req.get_header_value("Authorization");
    // The token is classed only: none, the anon key, or some other token.
    std::string bearer = auth.empty() ? "none" : (auth == "Bearer " + m_anonKey ? "anon" : "token");
    // Ids count from 1 and restart with each reset, which empties the log.
    log.push_back(Json{{"id", log.size() + 1},
                       {"method", req.method},
                       {"path", req.path},
                       {"query", query},
                       {"body", body},
                       {"status", status},
                       {"bearer", bearer},
                       {"apikey", req.has_header("apikey")},
                       {"prefer", req.get_header_value("Prefer")},
                       {"accept", req.get_header_value("Accept")},
                       {"fault", fault}});
}

void Standin::route(httplib::Server& server, const std::string& method, const std::string& pattern,
                    Handler handler, std::function<bool(const httplib::Request&)> refusedUnread)
{
    auto wrapped = [this, handler, refusedUnread](const httplib::Request& req, httplib::Response& res) {
        // Parsed before the handler takes the lock; a caller the routes refuse gets no parse, nor
        // does a body the handler refuses unread.
        const ParsedBodyScope parsed(req, !(refusedUnread && refusedUnread(req)) && knownCaller(req));
        handler(req, res);
        if (!keepLog) return;
        std::lock_guard lock(mutex);
        logEntry(req, res.status, false);
    };
    // A method other than these five registers nothing.
    if (method == "GET")
        server.Get(pattern, wrapped);
    else if (method == "POST")
        server.Post(pattern, wrapped);
    else if (method == "PATCH")
        server.Patch(pattern, wrapped);
    else if (method == "PUT")
        server.Put(pattern, wrapped);
    else if (method == "DELETE")
        server.Delete(pattern, wrapped);
}

bool Standin::applyFault(const httplib::Request& req, httplib::Response& res)
{
    // Most requests meet no fault: they do not wait for the lock to learn so.
    if (!anyFaults || req.path.rfind("/__control", 0) == 0) return false;
    // Copied out under the lock, so the delay below holds no lock.
    Fault fault;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(faults.begin(), faults.end(), [&](const Fault& f) {
            const bool methodOk = f.method.empty() || f.method == req.method;
            const bool prefix = !f.path.empty() && f.path.back() == '*';
            const bool pathOk =
                prefix ? req.path.rfind(f.path.substr(0, f.path.size() - 1), 0) == 0 : req.path == f.path;
            return methodOk && pathOk && f.remaining != 0;
        });
        if (it == faults.end()) return false;
        fault = *it;
        // A negative count never runs out; a positive one is counted down and the fault removed
        // when it reaches zero.
        if (it->remaining > 0 && --it->remaining == 0) faults.erase(it);
        anyFaults = !faults.empty();
    }
    // Sleep in slices so a stopping server is not held up; a client that gives up meanwhile only
    // makes the later write fail.
    for (int waited = 0; waited < fault.delayMs && !stopping; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A fault with only a delay lets the request go on to its handler after the wait.
    if (!fault.drop && !fault.malformed && fault.status == 0) return false;
    // Faults answer before the request body is read: close the connection, or the unread body
    // would be taken for the client's next request on it.
    res.set_header("Connection", "close");
    if (fault.drop) {
        // Promise a body, then end the connection without it.
        res.status = 200;
        res.set_content_provider(1024, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
    } else if (fault.malformed) {
        // A malformed reply defaults to status 200.
        res.status = fault.status ? fault.status : 200;
        res.set_content("{\"truncated\": [1, 2", "application/json");
    } else {
        reply(res, fault.status, fault.body.is_null() ? Json{{"error", "Injected fault"}} : fault.body);
    }
    std::lock_guard lock(mutex);
    logEntry(req, res.status, true);
    return true;
}

} // namespace tarrow::standin
