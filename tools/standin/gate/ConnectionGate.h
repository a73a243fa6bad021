#pragma once

#include "GateFraming.h"

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tarrow::standin {

class GateLoop;
struct GateJob;

// Serves the routes of an httplib::Server from an event loop of its own. A connection waits in
// epoll, never in a worker thread: a worker gets a request only once all of it has arrived, so
// clients that trickle their headers, stay idle or open thousands of connections cannot keep the
// application's own requests from being answered. A reply the client does not take at once waits
// in the loop too, never in a worker. Requests that take too long to arrive, bodies over the cap
// (chunked ones too), bodies the headers already refuse, connections over the limit and replies
// read too slowly are refused or cut off here.
class ConnectionGate : public httplib::Server
{
public:
    struct Limits
    {
        std::size_t maxBody = 16 * 1024 * 1024;
        std::size_t maxHeader = 16 * 1024;
        int headerSeconds = 5;   // from a request's first byte to the end of its headers
        int requestSeconds = 20; // ... to the end of its body
        int idleSeconds = 30;    // a kept-alive connection between requests
        std::size_t maxConnections = 2048;
        // Request and reply bytes held over all connections, workers' requests included.
        std::size_t maxBuffered = 256 * 1024 * 1024;
        int maxRequestsPerConnection = 1000;
        int workers = 32;
        std::size_t maxQueued = 256; // complete requests waiting for a worker
        // A reply that waits for its client must leave at this rate, after a grace.
        int replyGraceSeconds = 5;
        std::size_t minReplyBytesPerSecond = 64 * 1024;
    };

    // What the headers of a request with a body decide: a refusal (status and JSON body, sent
    // before any of the body is read) or the largest body it may have.
    struct Admission
    {
        int status = 0;
        std::string body;
        std::size_t maxBody = std::size_t(-1);
    };
    using Admit = std::function<Admission(const RequestHead&)>;

    explicit ConnectionGate(Limits limits);
    ~ConnectionGate() override;

    // Listens on 127.0.0.1 (port 0: a free one); the port, or -1.
    int bindLoopback(int port);
    // Serves until stop(); blocks the calling thread.
    void serve();
    void stop();
    // Called on the loop's thread: must decide from the headers alone, without blocking.
    void setAdmission(Admit admit) { m_admit = std::move(admit); }
    // What a request whose body does not arrive in time is answered: the refusal its headers
    // decide (a missing key, an unknown bearer), else 408. Called on the loop's thread, only for
    // such late requests: it may take a short lock.
    void setLateRefusal(Admit refusal) { m_lateRefusal = std::move(refusal); }
    // On a worker running a request: whether its client has gone away (it gave up), so that long
    // work for it can stop. False anywhere else.
    static bool clientGone();

private:
    void runRequest(GateJob job);

    Limits m_limits;
    Admit m_admit;
    Admit m_lateRefusal;
    std::unique_ptr<GateLoop> m_loop;
};

} // namespace tarrow::standin
