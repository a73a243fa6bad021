/*
 * Runs the local backend process used by the tests and puts it under heavy concurrent client load
 * while a model application keeps working against it. ShippedStandin starts the process with
 * random per-run keys in its environment and a data file in a temporary folder; prepare seeds a
 * table and stops the process again. whileAttacking runs each load job on its own thread.
 * Meanwhile it repeats applicationRound (sign-in, own-row query, styler call), recording timings
 * and resident memory, and memoryAfter waits for memory to settle. Functions in attacks build the
 * load jobs and the rows they need seeded; a job returns an empty string on success, otherwise a
 * message.
 */
#include "Attacks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace tarrow::test {

namespace {

using Json = nlohmann::ordered_json;

// 32 random bytes in unpadded base64url make a 43-character key, new for each call.
std::string runKey()
{
    QByteArray raw(32, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// What a failed request says: the status and the start of the body, or the transport's error.
std::string outcome(const httplib::Result& r)
{
    // A null Result means no HTTP reply at all. The body is cut to 200 characters to keep messages
    // short.
    if (!r) return "no answer (" + httplib::to_string(r.error()) + ")";
    return "status " + std::to_string(r->status) + " " + r->body.substr(0, 200);
}

// Fixed user ids: applicationRound reads Alice's row, and every row from manySessionsRows belongs
// to Bob.
const std::string kAliceId = "11111111-1111-4111-8111-111111111111";
const std::string kBobId = "22222222-2222-4222-8222-222222222222";

// A password sign-in's access token; empty when refused.
std::string tokenOf(int port, const std::string& anonKey, const std::string& email,
                    const std::string& password)
{
    httplib::Client http = applicationClient(port);
    auto r = http.Post("/auth/v1/token?grant_type=password",
                       {{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}},
                       Json{{"email", email}, {"password", password}}.dump(), "application/json");
    // Only a 200 reply is parsed; any other outcome gives the empty string, which callers treat as
    // a refused sign-in.
    return r && r->status == 200 ? Json::parse(r->body, nullptr, false).value("access_token", "") : "";
}

Json rowsOf(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(Json{{"id", 1000 + i}, {"message", std::string(128 * 1024, 'a')}, {"active", true}});
    return rows;
}

} // namespace

ShippedStandin::ShippedStandin()
    : anonKey(runKey()), speechKey(runKey()),
      m_dir(QDir::tempPath() + QStringLiteral("/tarrow-shipped-XXXXXX")),
      m_dataFile(m_dir.filePath(QStringLiteral("TarrowMac/Database/offline-backend.sqlite")))
{
    process.setWellKnownKey(false);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARROW_STANDIN_ANON_KEY"), QString::fromStdString(anonKey));
    environment.insert(QStringLiteral("TARROW_STANDIN_SPEECH_KEY"), QString::fromStdString(speechKey));
    process.setEnvironment(environment);
}

bool ShippedStandin::launch(const QStringList& arguments, QString* error)
{
    // --data and this object's data file are always appended after the caller's arguments, so
    // every launch works on the same file.
    process.setExtraArguments(arguments + QStringList{QStringLiteral("--data"), m_dataFile});
    return process.start(error);
}

bool ShippedStandin::start(QString* error)
{
    // The speech model loads beside the servers at the lowest priority; memory is measured once
    // it is in (speechModelLoaded), whose request has the load carried on at its own priority.
    return launch({QStringLiteral("--no-control")}, error);
}

// Unlike start, this adds no --no-control; prepare uses this form before calling seed.
bool ShippedStandin::startSteerable(const QStringList& options, QString* error)
{
    return launch(options, error);
}

bool ShippedStandin::prepare(const QString& table, const StandinProcess::Json& rows, QString* error)
{
    if (!startSteerable({}, error)) return false;
    // seed reports failure by throwing; the exception's text becomes the error.
    try {
        process.seed(table, rows);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    // Once seeded, the process is stopped. The rows stay in the data file that every later launch
    // passes with --data.
    process.stop();
    return true;
}

ApplicationRound applicationRound(int port, const std::string& anonKey)
{
    ApplicationRound round;
    const httplib::Headers anon{{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}};
    httplib::Client http = applicationClient(port);
    QElapsedTimer took;
    took.start();
    auto signIn = http.Post("/auth/v1/token?grant_type=password", anon,
                            Json{{"email", "alice@example.com"}, {"password", "alice-password-1"}}.dump(),
                            "application/json");
    // restart() returns the elapsed time and restarts the timer, so each step's time covers only
    // its own request.
    round.signInMs = took.restart();
    if (!signIn || signIn->status != 200) {
        // A failure names the step and ends the round; the later timings keep the ApplicationRound
        // defaults.
        round.failed = "sign-in: " + outcome(signIn);
        return round;
    }
    const std::string token = Json::parse(signIn->body, nullptr, false).value("access_token", "");
    // The user's own row, as the application reads it.
    auto rows = http.Get("/rest/v1/users?select=*&id=eq." + kAliceId,
                         {{"apikey", anonKey}, {"Authorization", "Bearer " + token}});
    round.queryMs = took.restart();
    // Exactly one row must come back, the signed-in user's own.
    if (!rows || rows->status != 200 || Json::parse(rows->body, nullptr, false).size() != 1) {
        round.failed = "table query: " + outcome(rows);
        return round;
    }
    auto styled = http.Post("/llm/normal", {{"Authorization", "Bearer " + token}},
                            Json{{"transcript", "hello there"}}.dump(), "application/json");
    round.stylerMs = took.restart();
    if (!styled || styled->status != 200) round.failed = "styler call: " + outcome(styled);
    return round;
}

std::vector<ApplicationRound> roundsAlone(int port, const std::string& anonKey, int count)
{
    std::vector<ApplicationRound> out;
    for (int i = 0; i < count; ++i)
        out.push_back(applicationRound(port, anonKey));
    return out;
}

// Takes the upper median: with four times, index 2 after sorting, the larger of the middle two.
// withSignIn false leaves out sign-in time, and an empty list gives 0.
qint64 medianMs(const std::vector<ApplicationRound>& rounds, bool withSignIn)
{
    std::vector<qint64> times;
    for (const ApplicationRound& r : rounds)
        times.push_back(withSignIn ? r.totalMs() : r.queryMs + r.stylerMs);
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 AttackOutcome::slowestRoundMs() const
{
    qint64 slowest = 0;
    for (const ApplicationRound& r : rounds)
        slowest = std::max(slowest, r.totalMs());
    return slowest;
}

// Each job is copied into its thread; out, running and failuresLock are shared by reference, with
// the failure list guarded by the lock. Rounds continue until every job has finished and at least
// three rounds are done, or until boundMs passes. ended records whether the jobs finished in time,
// and join still waits for any that did not.
AttackOutcome whileAttacking(StandinProcess& standin, const std::string& anonKey,
                             const std::vector<Attacker>& attackers, qint64 boundMs)
{
    AttackOutcome out;
    // Memory is sampled at the start and after each round, so peakMb is the largest sample, not a
    // continuous peak.
    out.startMb = out.peakMb = residentMb(standin.pid());
    std::atomic<int> running{int(attackers.size())};
    std::mutex failuresLock;
    std::vector<std::thread> threads;
    for (const Attacker& attack : attackers)
        threads.emplace_back([&, attack] {
            const std::string failed = attack();
            if (!failed.empty()) {
                std::lock_guard lock(failuresLock);
                out.attackerFailures.push_back(failed);
            }
            --running;
        });
    QElapsedTimer asking;
    asking.start();
    while ((running > 0 || out.rounds.size() < 3) && asking.elapsed() < boundMs) {
        out.rounds.push_back(applicationRound(standin.port(), anonKey));
        out.peakMb = std::max(out.peakMb, residentMb(standin.pid()));
    }
    out.ended = running == 0;
    for (auto& t : threads)
        t.join();
    return out;
}

// Polls every 200 ms and returns the reading once it is less than 64 MB above startMb, or once
// boundMs has passed. For example, with a start of 100, a reading of 170 keeps waiting and 160
// returns.
long memoryAfter(qint64 pid, long startMb, qint64 boundMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const long now = residentMb(pid);
        if (now - startMb < 64 || waited.elapsed() > boundMs) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

namespace attacks {

// For 3 members this gives {"k0":0,"k1":0,"k2":0}; the comma is left out only before the first.
std::string wideObject(int members)
{
    std::string out = "{";
    for (int i = 0; i < members; ++i)
        out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return out + "}";
}

std::vector<Attacker> wideObjects(int port, const std::string& anonKey)
{
    // The 60000-member body is built once and shared, const, by the three jobs through a
    // shared_ptr.
    const auto wide = std::make_shared<const std::string>(wideObject(60000));
    const httplib::Headers anon{{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}};
    std::vector<Attacker> out;
    for (const auto& [path, headers] :
         std::vector<std::pair<std::string, httplib::Headers>>{{"/api/v1/auth/signup", {}},
                                                               {"/rest/v1/error_logs", anon},
                                                               {"/functions/v1/submit-bug-report", anon}})
        out.push_back([port, wide, path, headers]() -> std::string {
            httplib::Client http = applicationClient(port);
            auto r = http.Post(path, headers, *wide, "application/json");
            // A refusal is the expected result here: no answer, or any status below 400, is
            // reported as a failure.
            if (!r || r->status < 400) return path + ": " + outcome(r);
            return {};
        });
    return out;
}

std::vector<Attacker> refusedBodies(int port)
{
    // 15 MiB of spaces, built once and shared by all 32 jobs.
    const auto body = std::make_shared<const std::string>(15 * 1024 * 1024, ' ');
    struct Target
    {
        const char* path;
        httplib::Headers headers;
        int status;
    };
    const Target targets[] = {
        {"/rest/v1/error_logs", {}, 401},                                              // no key
        {"/auth/v1/token?grant_type=password", {{"apikey", "guessed-key"}}, 401},      // a wrong key
        {"/no/such/route", {}, 404},                                                   // nobody serves it
        {"/functions/v1/submit-bug-report", {{"Authorization", "Bearer a.b.c"}}, 401}, // a forged bearer
    };
    std::vector<Attacker> out;
    // i % 4 gives each of the four targets eight jobs.
    for (int i = 0; i < 32; ++i)
        out.push_back([port, body, target = targets[i % 4]]() -> std::string {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(60, 0);
            http.set_write_timeout(60, 0);
            // Each job must receive its target's status twice in a row from the same Client.
            for (int round = 0; round < 2; ++round) {
                auto r = http.Post(target.path, target.headers, *body, "application/json");
                if (!r || r->status != target.status)
                    return std::string(target.path) + ": " + std::to_string(target.status) + " expected, " +
                           outcome(r);
            }
            return {};
        });
    return out;
}

StandinProcess::Json slowReadersRows()
{
    return rowsOf(8); // about 1 MB, more than the kernel keeps for a socket
}

std::vector<Attacker> slowReaders(int port, const std::string& anonKey)
{
    return {[port, anonKey]() -> std::string {
        constexpr int kReaders = 40;
        std::vector<int> readers;
        for (int i = 0; i < kReaders; ++i) {
            readers.push_back(connectTo(port, true, 4096));
            sendAll(readers.back(),
                    "GET /rest/v1/announcements?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anonKey +
                        "\r\nAuthorization: Bearer " + anonKey + "\r\n\r\n");
        }
        // Each reply starts before the slow reading does.
        QElapsedTimer building;
        building.start();
        // Waits until each socket has something to read, all within one shared 120 s budget: each
        // timeout is what is left of the budget, and never below 0.
        for (int fd : readers) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, int(std::max<qint64>(0, 120000 - building.elapsed())));
        }
        // Each takes 32 KB every 4 s, until it is cut off; a reply that must leave at 64 KB/s after
        // a 5 s grace is cut within about 20 s of starting.
        std::vector<bool> cutOff(kReaders, false);
        QElapsedTimer elapsed;
        elapsed.start();
        // Each pass reads at most 32 KiB from each socket without blocking, then sleeps 4 s in 100
        // ms steps. A socket counts as cut off once recv returns 0 or an error other than
        // would-block. The loop ends when all forty are cut off or after 120 s.
        while (elapsed.elapsed() < 120000 && std::count(cutOff.begin(), cutOff.end(), true) < kReaders) {
            for (int i = 0; i < kReaders; ++i) {
                char buf[32 * 1024];
                const ssize_t n = ::recv(readers[size_t(i)], buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) cutOff[size_t(i)] = true;
            }
            for (int waited = 0; waited < 4000; waited += 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int fd : readers)
            ::close(fd);
        const auto cut = std::count(cutOff.begin(), cutOff.end(), true);
        if (cut < kReaders) return std::to_string(kReaders - cut) + " slow readers were never cut off";
        return {};
    }};
}

StandinProcess::Json largeSelectsRows()
{
    return rowsOf(40);
}

std::vector<Attacker> largeSelects(int port, const std::string& anonKey)
{
    // Fewer clients than workers: what they hold up is the state's lock, not the workers. They are
    // no application: on a busy machine 48 replies of 5 MB may take minutes in all.
    std::vector<Attacker> out;
    // 24 clients, each fetching the whole table twice.
    for (int i = 0; i < 24; ++i)
        out.push_back([port, anonKey]() -> std::string {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(150, 0);
            for (int round = 0; round < 2; ++round) {
                auto r = http.Get("/rest/v1/announcements?select=*",
                                  {{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}});
                if (!r || r->status != 200) return "large select: " + outcome(r);
                // The 40 seeded messages alone take 40 × 128 KiB = 5242880 bytes, so a reply of
                // that size or less has lost rows.
                if (r->body.size() <= 40u * 128 * 1024)
                    return "large select: " + std::to_string(r->body.size()) + " bytes";
            }
            return {};
        });
    return out;
}

// 100000 rows, all for Bob, each with a device_id over 1000 characters, which makes more than 100
// MB of device ids.
StandinProcess::Json manySessionsRows()
{
    Json rows = Json::array();
    for (int i = 0; i < 100000; ++i)
        rows.push_back(Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                            {"user_id", kBobId},
                            {"device_id", "bobs-device-" + std::to_string(i) + std::string(1000, 'x')},
                            {"app_version", "1.2.3"},
                            {"transcript_count", i}});
    return rows;
}

std::vector<Attacker> writesByAnotherColumn(int port, const std::string& anonKey)
{
    // Bob signs in, then sends four patches filtered by a device_id that no seeded row has, each
    // expected to answer 204. Two copies of this job run at the same time.
    const Attacker writer = [port, anonKey]() -> std::string {
        const std::string token = tokenOf(port, anonKey, "bob@example.com", "bob-password-1");
        if (token.empty()) return "Bob could not sign in";
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(300, 0);
        for (int i = 0; i < 4; ++i) {
            auto r = http.Patch("/rest/v1/sessions?device_id=eq.no-such-device",
                                {{"apikey", anonKey}, {"Authorization", "Bearer " + token}},
                                Json{{"transcript_count", i}}.dump(), "application/json");
            if (!r || r->status != 204) return "write by another column: " + outcome(r);
        }
        return {};
    };
    return {writer, writer};
}

std::vector<Attacker> signUpLoops(int port, const std::string& anonKey)
{
    std::vector<Attacker> out;
    for (int client = 0; client < 8; ++client)
        out.push_back([port, anonKey, client]() -> std::string {
            httplib::Client http = applicationClient(port);
            for (int i = 0; i < 10; ++i) {
                const std::string email =
                    "loop-" + std::to_string(client) + "-" + std::to_string(i) + "@example.org";
                auto r = http.Post(
                    "/auth/v1/signup", {{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}},
                    Json{{"email", email}, {"password", "loop-password-1"}}.dump(), "application/json");
                if (!r || r->status != 200) return "sign-up: " + outcome(r);
            }
            return {};
        });
    return out;
}

} // namespace attacks

} // namespace tarrow::test
