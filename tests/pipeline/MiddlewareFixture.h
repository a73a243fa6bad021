#pragma once

#include "BackendTestFixture.h"
#include "account/ErrorLogger.h"
#include "pipeline/DictionaryTerms.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tarrow::test {

class FakeTerms final : public DictionaryTerms
{
public:
    std::vector<GlossaryItem> personalItems() const override { return personal; }
    QStringList enabledTeamTerms() const override { return team; }
    std::vector<GlossaryItem> personal;
    QStringList team;
};

// A service that accepts connections and never answers; it notices when a client goes away.
class SilentServer
{
public:
    SilentServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++accepted;
                // A request counts once its headers are in: only then is the client surely
                // waiting for this answer on this connection.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (s->property("headersSeen").toBool()) return;
                    QByteArray seen = s->property("seen").toByteArray() + s->readAll();
                    s->setProperty("seen", seen);
                    if (seen.contains("\r\n\r\n")) {
                        s->setProperty("headersSeen", true);
                        ++requests;
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    ++dropped;
                    s->deleteLater();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    QTcpServer server;
    int accepted = 0;
    int requests = 0;
    int dropped = 0;
};

// A signed-in session against the stand-in, with the settings, dictionaries, analytics and error
// logger the middleware clients read.
class MiddlewareTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        files = std::make_unique<AppFileManager>(
            AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
        preferences = std::make_unique<UserPreferences>(*files);
        errorLogger = std::make_unique<ErrorLogger>(*backend, clock);
    }

    QUrl base() const { return standin.baseUrl(); }
    // Runs a task while moving virtual time by stepMs per turn of the event loop; rethrows.
    template <typename T> T runTimed(QCoro::Task<T> task, qint64 stepMs)
    {
        EXPECT_TRUE(pump([&] { return task.isReady(); }, stepMs, 20000));
        return runTask(std::move(task));
    }
    Json lastBody(const QString& path)
    {
        const Json entries = standin.requestsTo(path);
        return entries.empty() ? Json() : entries.back()["body"];
    }
    static UserModel ann(bool withDetails)
    {
        UserModel u;
        u.id = QUuid(aliceId);
        u.firstName = QStringLiteral("Ann");
        u.lastName = QStringLiteral("Lee");
        if (withDetails) {
            u.email = QStringLiteral("ann@example.com");
            u.role = QStringLiteral("Engineer");
            u.company = QStringLiteral("Archers");
            u.referralCode = QStringLiteral("REF123");
        }
        return u;
    }

    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<ErrorLogger> errorLogger;
    FakeTerms terms;
};

} // namespace tarrow::test
