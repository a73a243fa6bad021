// ducker: lowers the volume of the listed output sinks while the application records.
// A PulseAudio volume change outlives the process that made it, so the tool puts each sink back when
// it is asked to stop (SIGTERM, SIGINT, SIGHUP) or its parent goes away, and keeps a recovery record
// so that a later start undoes what a process killed outright left behind.
#include "DuckRecord.h"
#include "DuckerArguments.h"
#include "DuckerLog.h"
#include "PulseConnection.h"
#include "SinkDucker.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace tarrow::ducker;

namespace {

void recoverStaleRecords(PulseConnection& pulse)
{
    if (!pulse.connected()) return;
    for (const std::string& path : duckrecord::stale(getpid())) {
        SinkDucker::restore(pulse, duckrecord::read(path));
        unlink(path.c_str());
    }
}

void restoreAndForget(const SinkDucker& ducker)
{
    if (ducker.entries().empty()) return;
    PulseConnection pulse;
    if (!pulse.connected()) return; // the record stays for a later start
    SinkDucker::restore(pulse, ducker.entries());
    unlink(duckrecord::pathFor(getpid()).c_str());
}

// A tool that was just asked to stop may still be putting its volumes back: lowering what it lowered
// would take its lowered volume for the user's. Give it a moment, then read what is left of the others.
std::vector<DuckEntry> settledPeers()
{
    for (int wait = 0; wait < 50 && !duckrecord::running(getpid()).empty(); ++wait)
        usleep(20'000);
    std::vector<DuckEntry> peers;
    for (const std::string& path : duckrecord::running(getpid())) {
        const auto entries = duckrecord::read(path);
        peers.insert(peers.end(), entries.begin(), entries.end());
    }
    return peers;
}

SinkDucker duckAll(const DuckerArguments& args)
{
    SinkDucker ducker;
    PulseConnection pulse;
    recoverStaleRecords(pulse);
    const std::vector<DuckEntry> peers = settledPeers();
    const float level = appliedLevel(args.level);
    for (const std::int64_t device : args.devices) {
        const auto index = std::uint32_t(device);
        const int status = pulse.connected() ? ducker.duck(pulse, index, level, peers) : pulse.lastError();
        logLine("Result duck(%i): %x", int(index), unsigned(status));
    }
    if (!ducker.entries().empty()) duckrecord::write(duckrecord::pathFor(getpid()), ducker.entries());
    return ducker;
}

} // namespace

int main(int argc, char** argv)
{
    setProgramName(argv[0]);
    // Taken before anything slow happens, so a parent that dies while the sinks are lowered is noticed.
    const pid_t parent = getppid();
    const ParseResult parsed = parseArguments(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 1;
    }
    // Stop requests wait until the sinks are lowered and recorded, then are taken one at a time below.
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    // Standard error may be a pipe to the parent; when the parent is gone, a log line must not end the
    // tool before it has put the volumes back.
    std::signal(SIGPIPE, SIG_IGN);

    logLine("Volume: %f", double(parsed.arguments.level));
    logDevices(parsed.arguments.devices);
    const SinkDucker ducker = duckAll(parsed.arguments);

    logLine("Child process started with pid %d, parent pid %d", int(getpid()), int(parent));
    for (;;) {
        const timespec second{1, 0};
        const int sig = sigtimedwait(&stops, nullptr, &second);
        if (sig > 0) {
            restoreAndForget(ducker);
            // End the way the signal would have ended us.
            std::signal(sig, SIG_DFL);
            sigprocmask(SIG_UNBLOCK, &stops, nullptr);
            std::raise(sig);
            return 128 + sig;
        }
        if (kill(parent, 0) != 0 || getppid() != parent) {
            logLine("Parent process %d died, exiting child", int(parent));
            restoreAndForget(ducker);
            return 0;
        }
    }
}
