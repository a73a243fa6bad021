// The stand-in as the application runs it (--no-control --data FILE): what it is given outlives
// the process, a killed process loses no write it answered, two processes on one file lose
// nothing, and a file it cannot use is never overwritten.
#include "StandinProcess.h"
#include "platform/backend/BackendConfig.h"
#include "support/TestHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace tarrow::test::storage {
namespace {

using Json = nlohmann::ordered_json;

const std::string kAnon = "standin-anon-key";
const std::string kAlice = "11111111-1111-4111-8111-111111111111";

// A client that waits for an answer as long as the application does: cpp-httplib's own 5 s is less
// than a sign-in with the real password hash can take on a busy machine.
httplib::Client client(int port)
{
    httplib::Client http("127.0.0.1", port);
    const int bound = BackendConfig().requestTimeoutMs / 1000;
    http.set_read_timeout(bound, 0);
    http.set_write_timeout(bound, 0);
    return http;
}

httplib::Headers as(const std::string& token)
{
    return {{"apikey", kAnon}, {"Authorization", "Bearer " + token}};
}

// The token reply of a password sign-in; null when refused.
Json signIn(int port, const std::string& email, const std::string& password)
{
    httplib::Client http = client(port);
    auto r = http.Post("/auth/v1/token?grant_type=password", as(kAnon),
                       Json{{"email", email}, {"password", password}}.dump(), "application/json");
    return r && r->status == 200 ? Json::parse(r->body) : Json();
}

// Alice's users row as she reads it; null when refused.
Json aliceRow(int port, const std::string& token)
{
    httplib::Client http = client(port);
    auto headers = as(token);
    headers.emplace("Accept", "application/vnd.pgrst.object+json");
    auto r = http.Get("/rest/v1/users?select=*&id=eq." + kAlice, headers);
    return r && r->status == 200 ? Json::parse(r->body) : Json();
}

// Stores Alice's dictionary as the application does; the status, 0 without an answer.
int storeGlossary(httplib::Client& http, const std::string& token, const Json& glossary)
{
    auto headers = as(token);
    headers.emplace("Prefer", "return=representation");
    auto r = http.Patch("/rest/v1/users?id=eq." + kAlice, headers, Json{{"glossary", glossary}}.dump(),
                        "application/json");
    return r ? r->status : 0;
}

Json terms(int count)
{
    Json out = Json::array();
    for (int i = 0; i < count; ++i)
        out.push_back("term-" + std::to_string(i));
    return out;
}

class StandinStorageTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("TarrowMac/Database/offline-backend.sqlite")); }
    QString folder() const { return QFileInfo(file()).path(); }

    bool start(StandinProcess& standin, const QString& path)
    {
        standin.setExtraArguments({QStringLiteral("--no-control"), QStringLiteral("--data"), path});
        QString error;
        const bool ok = standin.start(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    QStringList filesAside() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(StandinStorageTest, KeepsAccountsSessionsAndRowsInAPrivateFileAcrossARestart)
{
    StandinProcess first;
    ASSERT_TRUE(start(first, file()));
    const Json session = signIn(first.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    const std::string token = session["access_token"];
    httplib::Client http = client(first.port());
    ASSERT_EQ(storeGlossary(http, token, terms(2)), 200);
    auto headers = as(token);
    auto named = http.Patch("/rest/v1/users?id=eq." + kAlice, headers, R"({"first_name": "Alicia"})",
                            "application/json");
    ASSERT_TRUE(named && named->status == 204);
    auto changed =
        http.Put("/auth/v1/user", headers, R"({"password": "new-password-2"})", "application/json");
    ASSERT_TRUE(changed && changed->status == 200);
    first.stop();

    StandinProcess second;
    ASSERT_TRUE(start(second, file()));
    // The session of the first run still opens the row, which holds what was written (the fixture
    // row is not laid down again).
    const Json row = aliceRow(second.port(), token);
    ASSERT_TRUE(row.is_object()) << "the kept access token was refused";
    EXPECT_EQ(row["glossary"], terms(2));
    EXPECT_EQ(row["first_name"], "Alicia");
    httplib::Client again = client(second.port());
    auto refreshed = again.Post("/auth/v1/token?grant_type=refresh_token", as(kAnon),
                                Json{{"refresh_token", session["refresh_token"]}}.dump(), "application/json");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->status, 200) << refreshed->body;
    // The new password replaced the old one.
    EXPECT_TRUE(signIn(second.port(), "alice@example.com", "alice-password-1").is_null());
    EXPECT_TRUE(signIn(second.port(), "alice@example.com", "new-password-2").is_object());
    second.stop();

    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Neither password nor access token is written anywhere in clear.
    for (const QString& name : QDir(folder()).entryList(QDir::Files)) {
        QFile stored(folder() + QLatin1Char('/') + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        for (const std::string& secret :
             {std::string("alice-password-1"), std::string("new-password-2"), token})
            EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(secret))) << name.toStdString();
    }
}

// Killed at any moment of a stream of dictionary writes, 50 times: every write that was answered
// is there after the restart, and the file always opens.
TEST_F(StandinStorageTest, AKilledBackendLosesNoWriteItAnswered)
{
    StandinProcess standin;
    ASSERT_TRUE(start(standin, file()));
    const Json session = signIn(standin.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    const std::string token = session["access_token"];
    httplib::Client http = client(standin.port());
    ASSERT_EQ(storeGlossary(http, token, terms(0)), 200);
    std::atomic<int> answered{0};
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0) {
            ASSERT_TRUE(start(standin, file()));
        }
        ASSERT_FALSE(standin.startOutput().contains("storage ")) << standin.startOutput().toStdString();
        const Json row = aliceRow(standin.port(), token);
        ASSERT_TRUE(row.is_object());
        const Json kept = row["glossary"].is_array() ? row["glossary"] : Json::array();
        ASSERT_GE(int(kept.size()), answered.load());
        ASSERT_EQ(kept, terms(int(kept.size())));

        const int before = answered;
        std::thread writer([&, port = standin.port()] {
            httplib::Client http = client(port);
            for (;;) {
                const int next = answered + 1;
                if (storeGlossary(http, token, terms(next)) != 200) return;
                answered = next;
            }
        });
        waitUntil([&] { return answered > before; }, 60000);
        waitUntil([] { return false; }, int(QRandomGenerator::global()->bounded(30)));
        ::kill(pid_t(standin.pid()), SIGKILL);
        writer.join();
        standin.stop();
        ASSERT_GT(answered, before) << "no write was answered";
    }
    ASSERT_TRUE(start(standin, file()));
    EXPECT_GE(int(aliceRow(standin.port(), token)["glossary"].size()), answered.load());
    EXPECT_TRUE(filesAside().isEmpty());
}

// A relaunch whose backend starts while the old one still runs: both write the same file, each
// sees the other's writes at once, and none is lost.
TEST_F(StandinStorageTest, TwoBackendsOnOneFileLoseNoWrite)
{
    StandinProcess a, b;
    ASSERT_TRUE(start(a, file()));
    ASSERT_TRUE(start(b, file()));
    const Json session = signIn(a.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    const std::string token = session["access_token"];
    ASSERT_TRUE(aliceRow(b.port(), token).is_object()) << "a session made by one is known to the other";

    constexpr int perBackend = 60;
    std::atomic<int> answered{0};
    auto insertSessions = [&](int port, const std::string& device) {
        httplib::Client http = client(port);
        for (int i = 0; i < perBackend; ++i) {
            auto r =
                http.Post("/rest/v1/sessions", as(token),
                          Json{{"user_id", kAlice}, {"device_id", device}, {"transcript_count", i}}.dump(),
                          "application/json");
            if (r && r->status == 201) ++answered;
        }
    };
    std::thread ta(insertSessions, a.port(), "device-a");
    std::thread tb(insertSessions, b.port(), "device-b");
    // Meanwhile the dictionary goes back and forth between the two.
    httplib::Client toA = client(a.port()), toB = client(b.port());
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(storeGlossary(i % 2 ? toA : toB, token, terms(i)), 200);
        EXPECT_EQ(aliceRow(i % 2 ? b.port() : a.port(), token)["glossary"], terms(i)) << "stale at " << i;
    }
    ta.join();
    tb.join();
    EXPECT_EQ(answered, 2 * perBackend);
    a.stop();
    b.stop();

    StandinProcess after;
    ASSERT_TRUE(start(after, file()));
    httplib::Client http = client(after.port());
    auto r = http.Get("/rest/v1/sessions?select=device_id&user_id=eq." + kAlice, as(token));
    ASSERT_TRUE(r && r->status == 200);
    std::map<std::string, int> perDevice;
    for (const auto& row : Json::parse(r->body))
        ++perDevice[row.value("device_id", std::string())];
    EXPECT_EQ(perDevice["device-a"], perBackend);
    EXPECT_EQ(perDevice["device-b"], perBackend);
    EXPECT_EQ(aliceRow(after.port(), token)["glossary"], terms(10));
    EXPECT_TRUE(filesAside().isEmpty());
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of a newer version is left as it is (this run keeps nothing); one that is no database is
// kept aside under a name with the time, and a new one made. Either way the backend serves and
// says so on its output.
TEST_F(StandinStorageTest, AFileItCannotUseIsNeverOverwritten)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
        bool movedAside;
    };
    const Case cases[] = {
        {"a newer version's file",
         [](const QString& path) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(path).constData(), &db);
             sqlite3_exec(db,
                          "CREATE TABLE later(x); INSERT INTO later VALUES (1); PRAGMA user_version = 99;",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         false},
        {"no database at all",
         [](const QString& path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             for (int i = 0; i < 512; ++i)
                 f.write("this is not a database ");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        c.make(file());
        const QByteArray original = bytesOf(file());
        ASSERT_FALSE(original.isEmpty());

        StandinProcess standin;
        ASSERT_TRUE(start(standin, file()));
        const Json session = signIn(standin.port(), "alice@example.com", "alice-password-1");
        ASSERT_TRUE(session.is_object());
        httplib::Client http = client(standin.port());
        ASSERT_EQ(storeGlossary(http, session["access_token"], terms(1)), 200);
        standin.stop();

        const QString output = QString::fromUtf8(standin.startOutput());
        if (!c.movedAside) {
            EXPECT_TRUE(output.contains(QStringLiteral("storage newer ") + file())) << output.toStdString();
            EXPECT_EQ(bytesOf(file()), original);
            EXPECT_TRUE(filesAside().isEmpty());
            continue;
        }
        ASSERT_EQ(filesAside().size(), 1);
        const QString aside = folder() + QLatin1Char('/') + filesAside().first();
        EXPECT_TRUE(output.contains(QStringLiteral("storage corrupt ") + aside)) << output.toStdString();
        EXPECT_EQ(bytesOf(aside), original);
        // The new file keeps what it is given, and opens without a word the next time.
        StandinProcess next;
        ASSERT_TRUE(start(next, file()));
        EXPECT_FALSE(next.startOutput().contains("storage "));
        EXPECT_EQ(aliceRow(next.port(), session["access_token"])["glossary"], terms(1));
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs statements on a data file as another program would (the backend may be running).
void runSql(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of each row a query gives, as text.
QStringList sqlColumn(const QString& path, const std::string& query)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// A data file the backend cannot open or write (a folder in its place, a folder it cannot make):
// it serves all the same, from memory, says so before "listening on", and leaves the path as it
// found it. (A read-only folder cannot be shown here: the tests run as root.)
TEST_F(StandinStorageTest, AFileItCannotOpenLeavesItInMemoryAndThePathAsItWas)
{
    struct Case
    {
        const char* name;
        std::function<QString()> make; // the data file's path
        std::function<bool()> untouched;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [&] {
             QDir().mkpath(file());
             writeFile(file() + QStringLiteral("/keep.txt"), "mine");
             return file();
         },
         [&] {
             return QFileInfo(file()).isDir() && bytesOf(file() + QStringLiteral("/keep.txt")) == "mine" &&
                    QDir(file()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() == 1;
         }},
        {"a file where its folder should be",
         [&] {
             QDir().mkpath(QFileInfo(folder()).path());
             writeFile(folder(), "not a folder");
             return file();
         },
         [&] { return QFileInfo(folder()).isFile() && bytesOf(folder()) == "not a folder"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(folder()).path()).removeRecursively();
        const QString path = c.make();
        StandinProcess standin;
        ASSERT_TRUE(start(standin, path));
        EXPECT_TRUE(standin.startOutput().contains(
            QByteArray(QByteArray("storage unusable ") + QFile::encodeName(path))))
            << standin.startOutput().toStdString();
        const Json session = signIn(standin.port(), "alice@example.com", "alice-password-1");
        ASSERT_TRUE(session.is_object());
        httplib::Client http("127.0.0.1", standin.port());
        EXPECT_EQ(storeGlossary(http, session["access_token"], terms(2)), 200);
        EXPECT_EQ(aliceRow(standin.port(), session["access_token"])["glossary"], terms(2));
        standin.stop();
        EXPECT_TRUE(c.untouched());
    }
}

// A stored row whose JSON was cut short while the file's pages stay sound: the start sets it aside
// (kept in the file, out of its table), says how many, and the user signs in and goes on; a user
// whose own row it was gets a new one.
TEST_F(StandinStorageTest, ADamagedRowIsSetAsideAndTheUserGoesOn)
{
    StandinProcess first;
    ASSERT_TRUE(start(first, file()));
    Json session = signIn(first.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    httplib::Client http("127.0.0.1", first.port());
    ASSERT_EQ(storeGlossary(http, session["access_token"], terms(3)), 200);
    for (const char* device : {"device-a", "device-b"}) {
        auto r = http.Post("/rest/v1/sessions", as(session["access_token"]),
                           Json{{"user_id", kAlice}, {"device_id", device}}.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 201);
    }
    first.stop();
    const std::string aliceKey = "'\"" + kAlice + "\"'";
    runSql(file(),
           "UPDATE table_rows SET doc = substr(doc, 1, length(doc) / 2) WHERE tbl = 'users' AND key = " +
               aliceKey +
               "; UPDATE table_rows SET doc = substr(doc, 1, length(doc) / 2) WHERE rid = "
               "(SELECT rid FROM table_rows WHERE tbl = 'sessions' AND doc LIKE '%device-a%');");
    const QStringList damaged =
        sqlColumn(file(), "SELECT doc FROM table_rows WHERE tbl = 'users' AND key = " + aliceKey);
    ASSERT_EQ(damaged.size(), 1);

    StandinProcess second;
    ASSERT_TRUE(start(second, file()));
    // Each table's count first, then the total (the line older readers know).
    EXPECT_TRUE(second.startOutput().contains(
        "storage set-aside-from sessions 1\nstorage set-aside-from users 1\nstorage set-aside 2\n"))
        << second.startOutput().toStdString();
    session = signIn(second.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    const std::string token = session["access_token"];
    const Json row = aliceRow(second.port(), token);
    ASSERT_TRUE(row.is_object()) << "no row of her own to go on with";
    EXPECT_EQ(row["email"], "alice@example.com");
    httplib::Client again("127.0.0.1", second.port());
    EXPECT_EQ(storeGlossary(again, token, terms(1)), 200);
    auto sessions = again.Get("/rest/v1/sessions?select=device_id&user_id=eq." + kAlice, as(token));
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->status, 200);
    EXPECT_EQ(Json::parse(sessions->body), Json::parse(R"([{"device_id": "device-b"}])"));
    second.stop();

    // Kept, word for word, beside the table; the file itself was never moved aside.
    const QStringList aside = sqlColumn(file(), "SELECT doc FROM set_aside_rows WHERE tbl = 'users'");
    EXPECT_EQ(aside, damaged);
    EXPECT_EQ(sqlColumn(file(), "SELECT count(*) FROM set_aside_rows"), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(filesAside().isEmpty());
    // Once aside, it is not reported again.
    StandinProcess third;
    ASSERT_TRUE(start(third, file()));
    EXPECT_FALSE(third.startOutput().contains("storage ")) << third.startOutput().toStdString();
}

// After a sign-in and a clean stop (its input closed, as the application stops it), no token lies
// in the clear in the file or its log, and a copy of the main file alone keeps the session and the
// dictionary.
TEST_F(StandinStorageTest, ACleanStopLeavesOneWholeFileWithoutTokensInTheClear)
{
    StandinProcess standin;
    ASSERT_TRUE(start(standin, file()));
    const Json session = signIn(standin.port(), "alice@example.com", "alice-password-1");
    ASSERT_TRUE(session.is_object());
    httplib::Client http("127.0.0.1", standin.port());
    ASSERT_EQ(storeGlossary(http, session["access_token"], terms(4)), 200);
    ASSERT_TRUE(standin.isRunning());
    standin.stop();

    for (const QString& name : QDir(folder()).entryList(QDir::Files)) {
        const QByteArray bytes = bytesOf(folder() + QLatin1Char('/') + name);
        for (const char* key : {"access_token", "refresh_token"})
            EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(session[key].get<std::string>())))
                << key << " in " << name.toStdString();
    }

    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(QFile::copy(file(), copy));
    StandinProcess fromCopy;
    ASSERT_TRUE(start(fromCopy, copy));
    EXPECT_FALSE(fromCopy.startOutput().contains("storage ")) << fromCopy.startOutput().toStdString();
    EXPECT_EQ(aliceRow(fromCopy.port(), session["access_token"])["glossary"], terms(4));
    httplib::Client toCopy("127.0.0.1", fromCopy.port());
    auto refreshed =
        toCopy.Post("/auth/v1/token?grant_type=refresh_token", as(kAnon),
                    Json{{"refresh_token", session["refresh_token"]}}.dump(), "application/json");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->status, 200) << refreshed->body;
}

// A file of the first version kept refresh tokens in the clear: the start keeps its sessions (the
// token still refreshes) and leaves only hashes, nothing of the clear token in the file.
TEST_F(StandinStorageTest, AFirstVersionFileKeepsItsSessionsWithTheTokensHashed)
{
    const std::string kept = "first-version-refresh-token-kept-in-the-clear";
    QDir().mkpath(folder());
    runSql(file(), R"(
CREATE TABLE accounts(id TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL,
    password_hash TEXT NOT NULL, confirmed_at TEXT, user_metadata TEXT NOT NULL, provider TEXT NOT NULL,
    created_at TEXT NOT NULL);
CREATE INDEX accounts_email ON accounts(email_key);
CREATE TABLE auth_sessions(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, ended INTEGER NOT NULL DEFAULT 0);
CREATE TABLE access_tokens(hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    expires_at INTEGER NOT NULL);
CREATE TABLE refresh_tokens(token TEXT PRIMARY KEY, session_id TEXT NOT NULL, user_id TEXT NOT NULL,
    revoked_at INTEGER);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE table_rows(rid INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, key TEXT NOT NULL,
    doc TEXT NOT NULL);
CREATE INDEX table_rows_key ON table_rows(tbl, key);
INSERT INTO accounts VALUES ('11111111-1111-4111-8111-111111111111', 'alice@example.com', 'alice@example.com',
    '', '2026-01-01T00:00:00Z', '{}', 'email', '2026-01-01T00:00:00Z');
INSERT INTO auth_sessions(id, user_id) VALUES ('kept-session', '11111111-1111-4111-8111-111111111111');
INSERT INTO refresh_tokens(token, session_id, user_id) VALUES (')" +
                       kept + R"(', 'kept-session',
    '11111111-1111-4111-8111-111111111111');
INSERT INTO table_rows(tbl, key, doc) VALUES ('users', '"11111111-1111-4111-8111-111111111111"',
    '{"id": "11111111-1111-4111-8111-111111111111", "email": "alice@example.com", "glossary": ["kept"]}');
PRAGMA user_version = 1;
)");
    ASSERT_TRUE(bytesOf(file()).contains(QByteArray::fromStdString(kept)));

    StandinProcess standin;
    ASSERT_TRUE(start(standin, file()));
    httplib::Client http("127.0.0.1", standin.port());
    auto refreshed = http.Post("/auth/v1/token?grant_type=refresh_token", as(kAnon),
                               Json{{"refresh_token", kept}}.dump(), "application/json");
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    const Json session = Json::parse(refreshed->body);
    EXPECT_EQ(aliceRow(standin.port(), session["access_token"])["glossary"], Json::parse(R"(["kept"])"));
    standin.stop();

    EXPECT_EQ(sqlColumn(file(), "PRAGMA user_version"), QStringList{QStringLiteral("2")});
    for (const QString& name : QDir(folder()).entryList(QDir::Files)) {
        const QByteArray bytes = bytesOf(folder() + QLatin1Char('/') + name);
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(kept))) << name.toStdString();
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(session["refresh_token"].get<std::string>())))
            << name.toStdString();
    }
}

} // namespace
} // namespace tarrow::test::storage
