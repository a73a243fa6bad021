#pragma once

// The application's own stand-in as the application runs it, the attacks any local process can
// make on it, and the application's requests made meanwhile. The tests hold that every request is
// answered, in a few times what it takes alone; tarrow_standin_attack_bench prints how long they
// took.
#include "HostileClient.h"
#include "StandinProcess.h"

#include <QStringList>
#include <QTemporaryDir>
#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

namespace tarrow::test {

// Started as EmbeddedStandin starts it: --no-control, a data file in a private folder (so
// passwords get the real hash), and keys made for the run, handed over in the environment.
class ShippedStandin
{
public:
    ShippedStandin();
    ~ShippedStandin() { process.stop(); } // before its folder goes

    // As the application starts it; false with a reason when it does not listen.
    bool start(QString* error);
    // With the control routes on and any further options, for what only they show (faults, the
    // request log, the clock); the data file and the keys stay those of the application.
    bool startSteerable(const QStringList& options, QString* error);
    // Rows laid into the data file before the application's start (through a steerable run).
    bool prepare(const QString& table, const StandinProcess::Json& rows, QString* error);

    int port() const { return process.port(); }
    const QString& dataFile() const { return m_dataFile; }
    httplib::Headers anonHeaders() const
    {
        return {{"apikey", anonKey}, {"Authorization", "Bearer " + anonKey}};
    }

    StandinProcess process;
    const std::string anonKey;
    const std::string speechKey;

private:
    bool launch(const QStringList& arguments, QString* error);

    QTemporaryDir m_dir;
    QString m_dataFile;
};

// The application's everyday requests, each on a fresh connection and within the application's
// bound: a password sign-in, a query of the user's own row and a styler call.
struct ApplicationRound
{
    std::string failed; // what was not answered as the application expects it; empty when all were
    qint64 signInMs = 0, queryMs = 0, stylerMs = 0;
    qint64 totalMs() const { return signInMs + queryMs + stylerMs; }
};
ApplicationRound applicationRound(int port, const std::string& anonKey);
// count rounds one after another, with nothing else going on.
std::vector<ApplicationRound> roundsAlone(int port, const std::string& anonKey, int count = 5);
// The median of the rounds' total times; without the sign-in, of their query and styler call.
qint64 medianMs(const std::vector<ApplicationRound>& rounds, bool withSignIn = true);

// One hostile client's work: what went otherwise than the attack expects, empty when nothing did.
using Attacker = std::function<std::string()>;

// What the application saw while attackers ran.
struct AttackOutcome
{
    std::vector<ApplicationRound> rounds;
    std::vector<std::string> attackerFailures;
    long startMb = 0, peakMb = 0;
    bool ended = true; // false when the attackers were still at work at the bound
    qint64 slowestRoundMs() const;
};

// Runs the attackers on threads of their own and makes the application's requests until they are
// done (three rounds at least), for at most boundMs; then waits for the attackers.
AttackOutcome whileAttacking(StandinProcess& standin, const std::string& anonKey,
                             const std::vector<Attacker>& attackers, qint64 boundMs = 180000);

// The stand-in's resident memory once it is back within 64 MB of startMb, or what it is at the
// bound. Memory freed after an attack may take a moment to go back to the system.
long memoryAfter(qint64 pid, long startMb, qint64 boundMs = 60000);

// The attacks, each a set of clients to run at once. A table the attack reads must be prepared
// with rows of these sizes first.
namespace attacks {
// A JSON object of that many distinct members.
std::string wideObject(int members);
// JSON objects of 60000 members to every route that parses a body.
std::vector<Attacker> wideObjects(int port, const std::string& anonKey);
// 15 MB bodies with no or a wrong key, or to no route: 32 clients, two each.
std::vector<Attacker> refusedBodies(int port);
// 40 clients that ask for 1 MB and take 32 KB every 4 s until they are cut off.
StandinProcess::Json slowReadersRows();
std::vector<Attacker> slowReaders(int port, const std::string& anonKey);
// 24 clients asking twice for about 5 MB of rows.
StandinProcess::Json largeSelectsRows();
std::vector<Attacker> largeSelects(int port, const std::string& anonKey);
// Bob's 100,000 sessions rows of about 1 KB, and two clients of Bob's writing them four times each
// by a column that is not their key (a filter that matches none of them): every write reads the
// whole table.
StandinProcess::Json manySessionsRows();
std::vector<Attacker> writesByAnotherColumn(int port, const std::string& anonKey);
// Eight clients making new accounts one after another (each hashes a password).
std::vector<Attacker> signUpLoops(int port, const std::string& anonKey);
} // namespace attacks

} // namespace tarrow::test
