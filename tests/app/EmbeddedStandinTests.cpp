// The offline backend as the program runs it: the real stand-in as a child with keys made for this
// run, started again on the same ports with the same keys when it dies, and reported when it cannot.
#include "StandinProcess.h"
#include "app/shell/EmbeddedStandin.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Logger.h"
#include "support/TestHelpers.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarrow;

namespace {

// The stand-in children of this test process.
qint64 backendChild()
{
    for (QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(::getpid())); tasks.hasNext();)
        for (const QByteArray& child :
             fileio::readAll(tasks.next() + QStringLiteral("/children")).value_or("").split(' '))
            if (const qint64 pid = child.trimmed().toLongLong();
                pid > 0 && fileio::readAll(QStringLiteral("/proc/%1/comm").arg(pid))
                               .value_or("")
                               .startsWith("tarrow_standin"))
                return pid;
    return 0;
}

// Another program listening on the port (without sharing it).
int listeningSocket(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = test::waitUntil(
        [&] { return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0; }, 3000);
    if (!ok || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int statusWithKey(int port, const QString& key)
{
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(2);
    const std::string k = key.toStdString();
    const auto reply =
        http.Get("/rest/v1/app_versions?select=*", {{"apikey", k}, {"Authorization", "Bearer " + k}});
    return reply ? reply->status : 0;
}

} // namespace

TEST(EmbeddedStandin, ADeadChildIsStartedAgainOnTheSamePortsWithTheSameKeys)
{
    LogCapture log;
    EmbeddedStandin standin(test::StandinProcess::program());
    int restarts = 0, unavailable = 0;
    QObject::connect(&standin, &EmbeddedStandin::restarted, [&] { ++restarts; });
    QObject::connect(&standin, &EmbeddedStandin::unavailable, [&] { ++unavailable; });
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    const int port = standin.baseUrl().port();
    const QUrl stream = standin.speechStreamUrl();
    // Keys of this run only: the development key opens nothing.
    EXPECT_EQ(statusWithKey(port, standin.anonKey()), 200);
    EXPECT_EQ(statusWithKey(port, QStringLiteral("standin-anon-key")), 401);
    EXPECT_NE(standin.anonKey(), standin.speechKey());
    EXPECT_GE(standin.anonKey().size(), 40);
    const qint64 first = backendChild();
    ASSERT_GT(first, 0);
    EXPECT_FALSE(fileio::readAll(QStringLiteral("/proc/%1/cmdline").arg(first))
                     .value_or("")
                     .contains(standin.anonKey().toUtf8()))
        << "keys never go on the command line";

    ::kill(pid_t(first), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return restarts == 1; }, 15000))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("[Offline] The local backend stopped (crashed); starting it again")));
    EXPECT_TRUE(standin.isRunning());
    EXPECT_NE(backendChild(), first);
    EXPECT_EQ(standin.baseUrl().port(), port);
    EXPECT_EQ(standin.speechStreamUrl(), stream);
    EXPECT_EQ(statusWithKey(port, standin.anonKey()), 200);
    EXPECT_EQ(unavailable, 0);
}

// Dead, and its port taken by someone else meanwhile: after a few tries it is reported, once.
TEST(EmbeddedStandin, ADeadChildThatCannotBeStartedAgainIsReportedOnce)
{
    LogCapture log;
    EmbeddedStandin standin(test::StandinProcess::program());
    int restarts = 0, unavailable = 0;
    QObject::connect(&standin, &EmbeddedStandin::restarted, [&] { ++restarts; });
    QObject::connect(&standin, &EmbeddedStandin::unavailable, [&] { ++unavailable; });
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    const qint64 child = backendChild();
    ASSERT_GT(child, 0);
    ::kill(pid_t(child), SIGKILL);
    const int squatter = listeningSocket(standin.baseUrl().port());
    ASSERT_GE(squatter, 0) << strerror(errno);
    ASSERT_TRUE(test::waitUntil([&] { return unavailable == 1; }, 30000))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(standin.isRunning());
    EXPECT_TRUE(log.contains(QStringLiteral("[Offline] The local backend could not be started again")));
    test::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(backendChild(), 0);
    ::close(squatter);
}

namespace {
// A password sign-in with the run's key: the access token, empty when refused.
std::string signIn(int port, const QString& key)
{
    httplib::Client http("127.0.0.1", port);
    const std::string k = key.toStdString();
    const auto reply =
        http.Post("/auth/v1/token?grant_type=password", {{"apikey", k}, {"Authorization", "Bearer " + k}},
                  R"({"email": "alice@example.com", "password": "alice-password-1"})", "application/json");
    if (!reply || reply->status != 200) return {};
    return nlohmann::json::parse(reply->body).value("access_token", "");
}

int userStatus(int port, const QString& key, const std::string& token)
{
    httplib::Client http("127.0.0.1", port);
    const auto reply =
        http.Get("/auth/v1/user", {{"apikey", key.toStdString()}, {"Authorization", "Bearer " + token}});
    return reply ? reply->status : 0;
}
} // namespace

// With its data file the child forgets nothing when it dies: the session signed in before is
// still good after the restart.
TEST(EmbeddedStandin, ARestartedChildKnowsTheSessionsOfTheOneBefore)
{
    QTemporaryDir home;
    EmbeddedStandin standin(test::StandinProcess::program());
    standin.setDataFile(EmbeddedStandin::defaultDataFile(home.path()));
    int restarts = 0;
    QObject::connect(&standin, &EmbeddedStandin::restarted, [&] { ++restarts; });
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    const int port = standin.baseUrl().port();
    const std::string token = signIn(port, standin.anonKey());
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("Database/offline-backend.sqlite"))));

    ::kill(pid_t(backendChild()), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return restarts == 1; }, 15000));
    EXPECT_EQ(userStatus(port, standin.anonKey(), token), 200);
    EXPECT_EQ(standin.storage(), EmbeddedStandin::Storage::usable);
}

// A data file the child cannot use is reported once, with the file it concerns; the child serves.
TEST(EmbeddedStandin, ADataFileTheChildCannotUseIsReported)
{
    QTemporaryDir home;
    const QString file = EmbeddedStandin::defaultDataFile(home.path());
    QDir().mkpath(QFileInfo(file).path());
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();

    LogCapture log;
    EmbeddedStandin standin(test::StandinProcess::program());
    standin.setDataFile(file);
    int reports = 0;
    QObject::connect(&standin, &EmbeddedStandin::storageTrouble, [&] { ++reports; });
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(standin.storage(), EmbeddedStandin::Storage::replacedCorrupt);
    EXPECT_TRUE(standin.storageFile().startsWith(file + QStringLiteral(".corrupt-")))
        << standin.storageFile().toStdString();
    EXPECT_EQ(fileio::readAll(standin.storageFile()).value_or(""), QByteArray(8192, 'x'));
    EXPECT_TRUE(log.contains(QStringLiteral("[Offline] The data file could not be read")));
    EXPECT_FALSE(signIn(standin.baseUrl().port(), standin.anonKey()).empty());
}

// A path the child cannot open at all (a folder in its place): the child runs in memory and says
// so, and the path stays as it was. A child that does not start on its data file for any other
// reason is started once more without one, reported the same way: never no backend at all.
TEST(EmbeddedStandin, ADataFileThatCannotBeOpenedLeavesTheChildInMemory)
{
    QTemporaryDir home;
    const QString file = EmbeddedStandin::defaultDataFile(home.path());
    ASSERT_TRUE(QDir().mkpath(file));
    const QString refusing = home.filePath(QStringLiteral("refuses-data-files.sh"));
    QFile script(refusing);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncase \" $* \" in *\" --data \"*) exit 3;; esac\nexec \"" +
                 QFile::encodeName(test::StandinProcess::program()) + "\" \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    for (const QString& program : {test::StandinProcess::program(), refusing}) {
        SCOPED_TRACE(program.toStdString());
        LogCapture log;
        EmbeddedStandin standin(program);
        standin.setDataFile(file);
        ASSERT_TRUE(standin.start()) << standin.error().toStdString();
        EXPECT_EQ(standin.storage(), EmbeddedStandin::Storage::unusable);
        EXPECT_EQ(standin.storageFile(), file);
        EXPECT_FALSE(signIn(standin.baseUrl().port(), standin.anonKey()).empty());
        standin.stop();
        EXPECT_TRUE(QFileInfo(file).isDir());
    }
}

// A child that is only slow to announce itself is not started again without the user's data file:
// the second one would be as slow, and the data would sit unused for the whole run.
TEST(EmbeddedStandin, ASlowChildIsNotStartedAgainWithoutItsDataFile)
{
    QTemporaryDir home;
    const QString starts = home.filePath(QStringLiteral("starts"));
    const QString silent = home.filePath(QStringLiteral("never-announces.sh"));
    QFile script(silent);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> \"" + QFile::encodeName(starts) + "\"\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EmbeddedStandin standin(silent);
    standin.setDataFile(EmbeddedStandin::defaultDataFile(home.path()));
    EXPECT_FALSE(standin.start(1000));
    QFile log(starts);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_EQ(lines.count(QByteArray()), 1) << "one start, and a final line break";
    EXPECT_TRUE(lines.first().contains("--data"));
}

// Rows the child set aside at its start are counted and reported, with the tables they came from.
TEST(EmbeddedStandin, RowsSetAsideAtTheStartAreReported)
{
    QTemporaryDir home;
    const QString file = EmbeddedStandin::defaultDataFile(home.path());
    {
        EmbeddedStandin first(test::StandinProcess::program());
        first.setDataFile(file);
        ASSERT_TRUE(first.start()) << first.error().toStdString();
        first.stop();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE table_rows SET doc = '{\"id\": ' WHERE tbl = 'app_versions'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const int damaged = sqlite3_changes(db);
    sqlite3_close(db);
    ASSERT_GT(damaged, 0);

    EmbeddedStandin standin(test::StandinProcess::program());
    standin.setDataFile(file);
    int reports = 0;
    QObject::connect(&standin, &EmbeddedStandin::rowsSetAside, [&] { ++reports; });
    ASSERT_TRUE(standin.start()) << standin.error().toStdString();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(standin.setAsideRows(), damaged);
    EXPECT_EQ(standin.setAsideFrom(), (QMap<QString, int>{{QStringLiteral("app_versions"), damaged}}))
        << "where they came from, told before their count";
    EXPECT_EQ(standin.storage(), EmbeddedStandin::Storage::usable);
}
