// ducker: lowers the playback streams of other applications on the listed output sinks while the
// application records; the application's own streams (the tool's parent) keep their volume, and
// streams that start while ducked are lowered too.
// A PulseAudio volume change outlives the process that made it, so the tool puts each stream back when
// it is asked to stop (SIGTERM, SIGINT, SIGHUP) or its parent goes away, and keeps a recovery record
// so that a later start undoes what a process killed outright left behind.
#include "DuckRecord.h"
#include "DuckerArguments.h"
#include "DuckerLog.h"
#include "PulseConnection.h"
#include "StreamDucker.h"

#include <pulse/error.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

using namespace tarrow::ducker;

namespace {

std::vector<DuckEntry> recordsOf(const std::vector<std::string>& paths)
{
    std::vector<DuckEntry> entries;
    for (const std::string& path : paths) {
        const auto read = duckrecord::read(path);
        entries.insert(entries.end(), read.begin(), read.end());
    }
    return entries;
}

void recoverStaleRecords(PulseConnection& pulse)
{
    if (!pulse.connected()) return;
    for (const std::string& path : duckrecord::stale(getpid())) {
        StreamDucker::restore(pulse, duckrecord::read(path));
        unlink(path.c_str());
    }
}

void restoreAndForget(PulseConnection& current, const StreamDucker& ducker)
{
    if (ducker.entries().empty()) return;
    std::optional<PulseConnection> fresh;
    if (!current.connected()) fresh.emplace();
    PulseConnection& pulse = fresh ? *fresh : current;
    if (!pulse.connected()) return; // the record stays for a later start
    StreamDucker::restore(pulse, ducker.entries(), recordsOf(duckrecord::running(getpid())));
    unlink(duckrecord::pathFor(getpid()).c_str());
}

// A tool that was just asked to stop may still be putting its volumes back: lowering what it lowered
// would take its lowered volume for the user's. Give it a moment, then read what is left of the others.
std::vector<DuckEntry> settledPeers()
{
    for (int wait = 0; wait < 50 && !duckrecord::running(getpid()).empty(); ++wait)
        usleep(20'000);
    return recordsOf(duckrecord::running(getpid()));
}

void record(const StreamDucker& ducker)
{
    if (!ducker.entries().empty()) duckrecord::write(duckrecord::pathFor(getpid()), ducker.entries());
}

void duckAll(PulseConnection& pulse, StreamDucker& ducker, const DuckerArguments& args)
{
    recoverStaleRecords(pulse);
    const std::vector<DuckEntry> peers = settledPeers();
    for (const std::int64_t device : args.devices) {
        const auto index = std::uint32_t(device);
        logLine("Result duck(%i): %x", int(index), unsigned(ducker.addSink(pulse, index)));
    }
    // Follow new streams before lowering the present ones, so none slips through in between.
    pulse.followStreams();
    if (const int status = ducker.duckStreams(pulse, peers); status != 0)
        logLine("Lowering streams failed: %s", pa_strerror(status));
    record(ducker);
}

} // namespace

int main(int argc, char** argv)
{
    setProgramName(argv[0]);
    // Taken before anything slow happens, so a parent that dies while the streams are lowered is noticed.
    const pid_t parent = getppid();
    const ParseResult parsed = parseArguments(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 1;
    }
    // Stop requests wait until the streams are lowered and recorded, then are taken below.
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
    PulseConnection pulse;
    StreamDucker ducker(appliedLevel(parsed.arguments.level), parent);
    duckAll(pulse, ducker, parsed.arguments);

    logLine("Child process started with pid %d, parent pid %d", int(getpid()), int(parent));
    auto milliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    std::int64_t lastProbe = milliseconds();
    for (;;) {
        // Streams that start meanwhile are lowered as they come; without a server there is only waiting.
        if (pulse.run(100)) {
            bool changed = false;
            for (const StreamEvent& event : pulse.takeEvents())
                changed = ducker.onEvent(pulse, event, recordsOf(duckrecord::running(getpid()))) || changed;
            if (changed) record(ducker);
        }
        const timespec none{0, pulse.connected() ? 0 : 100'000'000};
        const int sig = sigtimedwait(&stops, nullptr, &none);
        if (sig > 0) {
            restoreAndForget(pulse, ducker);
            // End the way the signal would have ended us.
            std::signal(sig, SIG_DFL);
            sigprocmask(SIG_UNBLOCK, &stops, nullptr);
            std::raise(sig);
            return 128 + sig;
        }
        // The parent is probed once a second.
        if (milliseconds() - lastProbe < 1000) continue;
        lastProbe = milliseconds();
        if (kill(parent, 0) != 0 || getppid() != parent) {
            logLine("Parent process %d died, exiting child", int(parent));
            restoreAndForget(pulse, ducker);
            return 0;
        }
    }
}
