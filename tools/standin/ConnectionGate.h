#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace tarrow::standin {

// Serves the routes of an httplib::Server from an event loop of its own. A connection waits in
// epoll, never in a worker thread: a worker gets a request only once all of it has arrived, so
// clients that trickle their headers, stay idle or open thousands of connections cannot keep the
// application's own requests from being answered. Requests that take too long to arrive, bodies
// over the cap (chunked ones too) and connections over the limit are refused here.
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
        std::size_t maxBuffered = 256 * 1024 * 1024; // request bytes held over all connections
        int maxRequestsPerConnection = 1000;
        int workers = 32;
    };

    explicit ConnectionGate(Limits limits);
    ~ConnectionGate() override;

    // Listens on 127.0.0.1 (port 0: a free one); the port, or -1.
    int bindLoopback(int port);
    // Serves until stop(); blocks the calling thread.
    void serve();
    void stop();

private:
    struct Loop;
    void runRequest(int fd, std::string bytes, bool lastOnConnection, const std::string& peerIp, int peerPort,
                    int localPort);

    Limits m_limits;
    std::unique_ptr<Loop> m_loop;
};

} // namespace tarrow::standin
