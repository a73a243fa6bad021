#pragma once

#include "ConnectionGate.h"
#include "GateFraming.h"
#include "GateStream.h"
#include "WorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarrow::standin {

// A complete request on its way to a worker.
struct GateJob
{
    int fd;
    std::string bytes;
    bool last; // the connection closes after its reply
    std::string peerIp;
    int peerPort;
    int localPort;
    std::shared_ptr<Outbox> outbox;
};

// The gate's event loop: every connection's reading, framing, refusals, waiting replies and
// time limits, on one thread. Workers only run requests and hand the connection back.
class GateLoop
{
public:
    // Bytes of bodies (read, or dropped after a refusal) one turn of the loop takes in all, and
    // from one connection; what arrives before a request's headers are judged is read in shares
    // of kHeadShare. New connections, headers, small requests and replies come first in a turn,
    // so clients that send fast never keep the loop from the others.
    static constexpr std::size_t kTurnBodyBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kBodyShare = 256 * 1024;
    static constexpr std::size_t kHeadShare = 64 * 1024;

    using Clock = std::chrono::steady_clock;
    using Run = std::function<void(GateJob)>;

    GateLoop(const ConnectionGate::Limits& limits, const ConnectionGate::Admit& admit,
             const ConnectionGate::Admit& lateRefusal, Run run);
    ~GateLoop();
    GateLoop(const GateLoop&) = delete;
    GateLoop& operator=(const GateLoop&) = delete;

    // Listens on 127.0.0.1 and starts the workers; the port, or -1.
    int bind(int port);
    int listenFd() const { return m_listenFd; }
    void serve(); // until stop()
    void stop();
    void shutdownWorkers();

    // From a worker: done with the connection's request (keep: it may carry another).
    void returned(int fd, bool keep);
    // From a worker: part of the connection's reply now waits in its outbox.
    void backlogged(int fd);

private:
    struct Connection
    {
        int fd = -1;
        std::string buffer;
        std::string peerIp;
        int peerPort = 0;
        bool busy = false;          // a worker has its request
        bool peerClosed = false;    // the client sent all it will
        bool draining = false;      // refused: what still arrives is read and dropped
        bool awaitingReply = false; // the worker is done, part of its reply still waits
        bool keepAfterReply = false;
        int served = 0;
        std::size_t inWorker = 0;   // request bytes a worker holds
        std::uint64_t bodyTurn = 0; // the turn its body bytes were last read or dropped
        Clock::time_point acceptedAt, lastActive;
        uint32_t interest = 0;
        Framing framing;
        std::shared_ptr<Outbox> outbox;
    };

    void wake() const;
    std::size_t pendingOut(Connection& c) const;
    void updateInterest(Connection& c);
    void close(int fd);
    void refuse(Connection& c, int status);
    void refuseAndDrain(Connection& c, int status, std::string body);
    void refuseLate(Connection& c);
    void cut(Connection& c);
    bool evictOne();

    void acceptAll();
    // Each returns the bytes taken from the socket, at most share; the connection may be gone after.
    std::size_t readFrom(Connection& c, std::size_t share);
    std::size_t drain(Connection& c, std::size_t share);
    static bool inBody(const Connection& c) { return c.draining || c.framing.admitted; }
    void serveBodies(std::vector<int>& fds);
    void advance(Connection& c);
    bool admit(Connection& c);
    void dispatch(Connection& c);
    void takeReturned();
    void finishReply(Connection& c, bool keep);
    void writeTo(Connection& c);
    void sweep();
    void cutSlowReplies(Clock::time_point now);
    // How long the loop may sleep in epoll: until the sweep's next deadline (-1: none).
    int sleepMs() const;
    Clock::time_point nextDeadline(Clock::time_point now) const;
    static constexpr std::chrono::milliseconds kSweepEvery{250};

    const ConnectionGate::Limits& m_limits;
    const ConnectionGate::Admit& m_admit;
    const ConnectionGate::Admit& m_lateRefusal;
    Run m_run;
    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::size_t m_buffered = 0;         // request bytes in buffers and in workers
    std::atomic<std::size_t> m_held{0}; // reply bytes waiting in outboxes
    std::mutex m_returnedMutex;         // guards m_returned and m_backlogged
    std::vector<std::pair<int, bool>> m_returned;
    std::vector<int> m_backlogged;
    std::unique_ptr<WorkerPool> m_pool;
    std::atomic<bool> m_stopping{false};
    Clock::time_point m_lastSweep, m_lastTrim;
    // The earliest time a sweep has something to do, as the last sweep saw it; after anything
    // happens a sweep is owed soon, which looks again.
    Clock::time_point m_nextDeadline = Clock::time_point::max();
    bool m_sweepOwed = false;
    bool m_servedSinceTrim = false;
    int m_busy = 0;
    std::uint64_t m_turn = 0;
};

} // namespace tarrow::standin
