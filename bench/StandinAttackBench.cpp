// How long the application's requests wait while others attack its own stand-in, run as the
// application runs it (--no-control, a data file, the real password hash, keys of the run). For each
// attack of tests/standin/Attacks.h, and for none, it repeats the application's sign-in, table query
// and styler call (each on a fresh connection) until the attackers are done, and prints the rounds'
// median and slowest time, the slowest of each request, and the stand-in's resident memory before,
// at most during and after. Run it on a quiet machine to compare builds:
//   tarrow_standin_attack_bench [attack ...]   (none, wide-objects, refused-bodies, slow-readers,
//   large-selects)
// Another build of the stand-in can be measured by naming it in TARROW_STANDIN_PROGRAM.
#include "Attacks.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace tarrow::test;

namespace {

struct Attack
{
    const char* name;
    QString table; // rows the attack reads, laid into the data file first; empty for none
    std::function<nlohmann::ordered_json()> rows;
    std::function<std::vector<Attacker>(const ShippedStandin&)> clients;
};

qint64 median(std::vector<qint64> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool run(const Attack& attack)
{
    ShippedStandin standin;
    QString error;
    if (!attack.table.isEmpty() && !standin.prepare(attack.table, attack.rows(), &error)) {
        std::fprintf(stderr, "%s: cannot lay the rows down: %s\n", attack.name, qPrintable(error));
        return false;
    }
    if (!standin.start(&error) || !speechModelLoaded(standin.port(), standin.speechKey)) {
        std::fprintf(stderr, "%s: the stand-in did not start: %s\n", attack.name, qPrintable(error));
        return false;
    }
    QElapsedTimer took;
    took.start();
    const AttackOutcome outcome = whileAttacking(standin.process, standin.anonKey, attack.clients(standin));
    const qint64 attackMs = took.elapsed();
    const long after = memoryAfter(standin.process.pid(), outcome.startMb);

    std::vector<qint64> rounds, signIn, query, styler;
    int failed = 0;
    for (const ApplicationRound& r : outcome.rounds) {
        rounds.push_back(r.totalMs());
        signIn.push_back(r.signInMs);
        query.push_back(r.queryMs);
        styler.push_back(r.stylerMs);
        failed += r.failed.empty() ? 0 : 1;
    }
    auto slowest = [](const std::vector<qint64>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    std::printf("%-15s %3zu rounds in %6lld ms: median %5lld ms, slowest %6lld ms (sign-in %lld, query %lld, "
                "styler %lld); %d unanswered; resident %ld MB before, %ld at most, %ld after\n",
                attack.name, rounds.size(), static_cast<long long>(attackMs),
                static_cast<long long>(median(rounds)), static_cast<long long>(slowest(rounds)),
                static_cast<long long>(slowest(signIn)), static_cast<long long>(slowest(query)),
                static_cast<long long>(slowest(styler)), failed, outcome.startMb, outcome.peakMb, after);
    for (const std::string& f : outcome.attackerFailures)
        std::printf("    attacker: %s\n", f.c_str());
    for (const ApplicationRound& r : outcome.rounds)
        if (!r.failed.empty()) std::printf("    application: %s\n", r.failed.c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<Attack> attacks = {
        {"none", {}, {}, [](const ShippedStandin&) { return std::vector<Attacker>(); }},
        {"wide-objects",
         {},
         {},
         [](const ShippedStandin& s) { return attacks::wideObjects(s.port(), s.anonKey); }},
        {"refused-bodies", {}, {}, [](const ShippedStandin& s) { return attacks::refusedBodies(s.port()); }},
        {"slow-readers", QStringLiteral("announcements"), attacks::slowReadersRows,
         [](const ShippedStandin& s) { return attacks::slowReaders(s.port(), s.anonKey); }},
        {"large-selects", QStringLiteral("announcements"), attacks::largeSelectsRows,
         [](const ShippedStandin& s) { return attacks::largeSelects(s.port(), s.anonKey); }},
        {"writes-by-another-column", QStringLiteral("sessions"), attacks::manySessionsRows,
         [](const ShippedStandin& s) { return attacks::writesByAnotherColumn(s.port(), s.anonKey); }},
        {"sign-up-loops",
         {},
         {},
         [](const ShippedStandin& s) { return attacks::signUpLoops(s.port(), s.anonKey); }},
    };
    const QStringList asked = app.arguments().mid(1);
    bool ok = true;
    for (const Attack& attack : attacks)
        if (asked.isEmpty() || asked.contains(QLatin1String(attack.name))) ok = run(attack) && ok;
    return ok ? 0 : 1;
}
