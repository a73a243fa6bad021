#pragma once

#include "support/ProgramStart.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <memory>

namespace tarrow::test {

// Starts tests/standin's program on a free loopback port for one test (or fixture), exposes its
// base URL, and drives its control endpoints: faults, the request log, seeded rows, the mailbox and
// its clock. Stops the program when destroyed.
class StandinProcess
{
public:
    using Json = nlohmann::ordered_json;

    struct Fault
    {
        QString path;       // exact, or a prefix ending in '*' ("/rest/v1/*")
        QString method;     // empty: any
        int status = 0;     // 0 with only a delay: the real reply, late
        Json body = Json(); // reply body for status (default {"error": "Injected fault"})
        int delayMs = 0;
        bool malformed = false; // a truncated JSON body
        bool drop = false;      // the connection ends before the body
        int times = -1;         // -1: until clearFaults()
    };

    StandinProcess();
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // How long a start may take before it counts as failed.
    static constexpr int kStartBoundMs = kProgramStartMs;
    // Launches and waits until the program listens; false (with a reason) when it does not.
    bool start(QString* error = nullptr);
    // Further program options for the next start (for example "--no-control").
    void setExtraArguments(const QStringList& arguments) { m_extraArguments = arguments; }
    // Without the well-known anon key on its command line (its environment may name keys).
    void setWellKnownKey(bool on) { m_wellKnownKey = on; }
    void setEnvironment(const QProcessEnvironment& environment) { m_environment = environment; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // What the program printed up to "listening on".
    QByteArray startOutput() const { return m_startOutput; }
    // The program's path, for tests that start it themselves.
    static QString program();
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    int speechSocketPort() const { return m_socketPort; } // the streaming endpoint's own port
    QUrl baseUrl() const;
    static QString anonKey() { return QStringLiteral("standin-anon-key"); }

    void setFault(const Fault& fault);
    void clearFaults();
    Json requestLog(); // entries: method, path, query, body (secrets redacted), status, bearer, ...
    Json requestsTo(const QString& path); // the log entries for one path
    void clearLog();
    void reset(); // back to the fixtures: rows, accounts, tokens, faults, log, clock
    void seed(const QString& table, const Json& rows, bool replace = false);
    Json rows(const QString& table); // a table as stored, past every row rule ("bug_reports" too)
    Json mail(const QString& email =
                  {}); // what the auth service "sent": kind, token, token_hash, redirect_to, link
    Json addAuthUser(const QString& email, const QString& password, bool confirmed = true,
                     const Json& metadata = Json::object());
    void setOAuthIdentity(const QString& email, const Json& metadata);
    void advanceClock(qint64 seconds); // expires access tokens without waiting

    // Raw control call, for anything not covered above.
    Json control(const QString& method, const QString& path, const Json& body = Json());

private:
    std::unique_ptr<QProcess> m_process;
    QStringList m_extraArguments;
    bool m_wellKnownKey = true;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    int m_port = 0;
    int m_socketPort = 0;
    QByteArray m_startOutput;
};

} // namespace tarrow::test
