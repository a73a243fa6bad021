#include "ConnectionGate.h"

#include "GateStream.h"
#include "WorkerPool.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tarrow::standin {

namespace {
using Clock = std::chrono::steady_clock;

struct Connection
{
    int fd = -1;
    std::string buffer;
    std::string peerIp;
    int peerPort = 0;
    bool busy = false;          // a worker has its request
    bool peerClosed = false;    // the client sent all it will
    bool draining = false;      // refused: what still arrives is read and dropped
    bool awaitingReply = false; // the worker is done, part of its reply still waits in the outbox
    bool keepAfterReply = false;
    int served = 0;
    size_t inWorker = 0; // request bytes a worker holds
    Clock::time_point acceptedAt, lastActive;
    uint32_t interest = 0;
    Framing framing;
    std::shared_ptr<Outbox> outbox;
};

const char* reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void sendReply(int fd, int status, std::string body)
{
    if (body.empty()) body = "{\"code\":" + std::to_string(status) + ",\"msg\":\"" + reasonPhrase(status) + "\"}";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: a client that does not read gets nothing.
    [[maybe_unused]] const ssize_t n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Buffers freed by workers stay in their allocator arenas unless the arenas are few, large
// blocks are mapped on their own, and what is free is handed back now and then.
void boundAllocatorMemory()
{
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
} // namespace

struct ConnectionGate::Job
{
    int fd;
    std::string bytes;
    bool last;
    std::string peerIp;
    int peerPort;
    int localPort;
    std::shared_ptr<Outbox> outbox;
};

struct ConnectionGate::Loop
{
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int port = 0;
    std::map<int, std::unique_ptr<Connection>> connections;
    size_t buffered = 0;              // request bytes in buffers and in workers
    std::atomic<size_t> held{0};      // reply bytes waiting in outboxes
    std::mutex returnedMutex;         // guards returned and backlogged
    std::vector<std::pair<int, bool>> returned; // fd, keep the connection
    std::vector<int> backlogged;                // fds whose reply began to wait
    std::unique_ptr<WorkerPool> pool;
    std::atomic<bool> stopping{false};
    Clock::time_point lastSweep, lastTrim;
    bool servedSinceTrim = false;
    int busy = 0;

    void wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    size_t pendingOut(Connection& c) const
    {
        std::lock_guard lock(c.outbox->mutex);
        return c.outbox->pending();
    }

    // Reads while no worker has the connection; waits to write while a reply waits.
    void updateInterest(Connection& c)
    {
        uint32_t want = EPOLLIN | EPOLLRDHUP;
        if (c.busy || c.awaitingReply) want = pendingOut(c) ? uint32_t(EPOLLOUT) : 0u;
        if (want == c.interest) return;
        epoll_event e{};
        e.events = want;
        e.data.fd = c.fd;
        ::epoll_ctl(epollFd, !c.interest ? EPOLL_CTL_ADD : want ? EPOLL_CTL_MOD : EPOLL_CTL_DEL, c.fd, &e);
        c.interest = want;
    }

    void close(int fd)
    {
        auto it = connections.find(fd);
        if (it == connections.end()) return;
        Connection& c = *it->second;
        buffered -= c.buffer.size() + c.inWorker;
        {
            std::lock_guard lock(c.outbox->mutex);
            c.outbox->fail();
        }
        if (c.interest) ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections.erase(it);
    }

    void refuse(Connection& c, int status)
    {
        sendReply(c.fd, status, {});
        close(c.fd);
    }

    // Answers before the body is read, then drops whatever of it still comes.
    void refuseAndDrain(Connection& c, int status, std::string body)
    {
        sendReply(c.fd, status, std::move(body));
        ::shutdown(c.fd, SHUT_WR);
        buffered -= c.buffer.size();
        std::string().swap(c.buffer);
        c.draining = true;
    }

    // Cuts a connection off; one a worker still has is closed when the worker returns it.
    void cut(Connection& c)
    {
        if (!c.busy) return close(c.fd);
        std::lock_guard lock(c.outbox->mutex);
        c.outbox->fail();
        ::shutdown(c.fd, SHUT_RDWR);
    }

    // Makes room: a refused connection first, then one that never sent a whole request (the
    // oldest: a flood's own), then an idle kept-alive one (the newest: the application's own
    // connection is an old one).
    bool evictOne()
    {
        Connection* victim = nullptr;
        auto rank = [](const Connection& c) { return c.draining ? 0 : c.served == 0 ? 1 : 2; };
        for (auto& [fd, c] : connections) {
            if (c->busy || c->awaitingReply) continue;
            if (!victim || rank(*c) < rank(*victim)) {
                victim = c.get();
                continue;
            }
            if (rank(*c) != rank(*victim)) continue;
            if (rank(*c) == 1 ? c->acceptedAt < victim->acceptedAt : c->lastActive > victim->lastActive)
                victim = c.get();
        }
        if (!victim) return false;
        close(victim->fd);
        return true;
    }
};

ConnectionGate::ConnectionGate(Limits limits) : m_limits(limits), m_loop(std::make_unique<Loop>())
{
    boundAllocatorMemory();
    // Idle connections cost a descriptor each: take what the system allows, keep a margin.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 256)
            m_limits.maxConnections = std::min<size_t>(m_limits.maxConnections, files.rlim_cur - 128);
    }
    set_payload_max_length(m_limits.maxBody);
    set_keep_alive_timeout(m_limits.idleSeconds);
    set_keep_alive_max_count(size_t(m_limits.maxRequestsPerConnection));
}

ConnectionGate::~ConnectionGate()
{
    stop();
    svr_sock_ = INVALID_SOCKET;
    if (m_loop->pool) m_loop->pool->shutdown();
    for (auto& [fd, c] : m_loop->connections)
        ::close(fd);
    for (int fd : {m_loop->listenFd, m_loop->epollFd, m_loop->wakeFd})
        if (fd >= 0) ::close(fd);
}

int ConnectionGate::bindLoopback(int port)
{
    Loop& l = *m_loop;
    l.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (l.listenFd < 0) return -1;
    const int yes = 1;
    ::setsockopt(l.listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel's own cap on the backlog applies; every pending connection is taken at once anyway.
    if (::bind(l.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(l.listenFd, SOMAXCONN) != 0)
        return -1;
    socklen_t len = sizeof addr;
    ::getsockname(l.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    l.port = ntohs(addr.sin_port);
    l.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    l.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (l.epollFd < 0 || l.wakeFd < 0) return -1;
    for (int fd : {l.listenFd, l.wakeFd}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        ::epoll_ctl(l.epollFd, EPOLL_CTL_ADD, fd, &e);
    }
    l.pool = std::make_unique<WorkerPool>(size_t(m_limits.workers), m_limits.maxQueued);
    // httplib takes an invalid listening socket for a server shutting down and then stops
    // streamed replies short.
    svr_sock_ = l.listenFd;
    return l.port;
}

void ConnectionGate::stop()
{
    m_loop->stopping = true;
    if (m_loop->wakeFd >= 0) m_loop->wake();
}

void ConnectionGate::runRequest(Job job)
{
    bool keep = false;
    // Work whose client went away while it waited for a worker is not done.
    pollfd gone{job.fd, POLLRDHUP, 0};
    const bool clientGone = ::poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR));
    if (!clientGone) {
        Loop& l = *m_loop;
        const int fd = job.fd;
        GateStream stream(job.outbox, std::move(job.bytes), job.peerIp, job.peerPort, job.localPort, [&l, fd] {
            {
                std::lock_guard lock(l.returnedMutex);
                l.backlogged.push_back(fd);
            }
            l.wake();
        });
        bool closed = false;
        const bool ok = process_request(stream, job.last, closed, nullptr);
        keep = ok && !closed && !job.last && !stream.failed() && !stream.closeAnnounced();
    }
    {
        std::lock_guard lock(m_loop->returnedMutex);
        m_loop->returned.emplace_back(job.fd, keep);
    }
    m_loop->wake();
}

void ConnectionGate::serve()
{
    Loop& l = *m_loop;
    const Limits& limits = m_limits;

    auto dispatch = [&](Connection& c) {
        std::string request;
        if (c.framing.requestEnd == c.buffer.size()) {
            request.swap(c.buffer);
        } else {
            request = c.buffer.substr(0, c.framing.requestEnd);
            c.buffer.erase(0, c.framing.requestEnd);
            c.buffer.shrink_to_fit(); // an idle connection keeps no room for its last large request
        }
        const bool last = c.served + 1 >= limits.maxRequestsPerConnection || c.peerClosed;
        c.inWorker = request.size(); // still counted against the cap until the worker is done
        Job job{c.fd, std::move(request), last, c.peerIp, c.peerPort, l.port, c.outbox};
        if (!l.pool->enqueue([this, job = std::move(job)]() mutable { runRequest(std::move(job)); })) {
            l.buffered -= c.inWorker;
            c.inWorker = 0;
            return l.refuse(c, 503);
        }
        c.busy = true;
        ++c.served;
        ++l.busy;
        l.servedSinceTrim = true;
        l.updateInterest(c);
    };

    // Hands a complete request to a worker, or refuses it; the connection waits for its return.
    auto advance = [&](Connection& c) {
        for (;;) {
            switch (frame(c.buffer, c.framing, limits.maxHeader, limits.maxBody)) {
            case Frame::incomplete:
                if (c.peerClosed) l.close(c.fd);
                return;
            case Frame::bad:
                return l.refuse(c, 400);
            case Frame::tooLarge:
                return l.refuse(c, 413);
            case Frame::headersTooLarge:
                return l.refuse(c, 431);
            case Frame::headers: {
                Framing& f = c.framing;
                f.admitted = true;
                const Admission a = m_admit ? m_admit(f.head) : Admission{};
                if (a.status) return l.refuseAndDrain(c, a.status, a.body);
                f.maxBody = std::min(f.maxBody, a.maxBody);
                if (f.body == Framing::Body::length) {
                    if (f.contentLength > f.maxBody) return l.refuseAndDrain(c, 413, {});
                    c.buffer.reserve(f.headerEnd + f.contentLength); // no doubling on the way
                }
                continue;
            }
            case Frame::complete:
                return dispatch(c);
            }
        }
    };

    auto drain = [&](Connection& c) {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            return l.close(c.fd);
        }
    };

    auto readFrom = [&](Connection& c) {
        char chunk[65536];
        size_t got = 0;
        while (got < 1024 * 1024) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (!c.framing.started) {
                    c.framing.started = true;
                    c.framing.startedAt = Clock::now();
                }
                c.buffer.append(chunk, size_t(n));
                l.buffered += size_t(n);
                got += size_t(n);
                // Raw bytes over what any accepted request can take (chunk framing included).
                if (c.buffer.size() > limits.maxHeader + limits.maxBody + limits.maxBody / 8) return l.refuse(c, 413);
                if (l.buffered + l.held > limits.maxBuffered) return l.refuse(c, 503);
                continue;
            }
            if (n == 0) {
                c.peerClosed = true;
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return l.close(c.fd);
        }
        c.lastActive = Clock::now();
        if (c.buffer.empty() && c.peerClosed) return l.close(c.fd);
        if (!c.buffer.empty()) advance(c);
    };

    auto acceptAll = [&] {
        for (;;) {
            sockaddr_in addr{};
            socklen_t len = sizeof addr;
            const int fd = ::accept4(l.listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if ((errno == EMFILE || errno == ENFILE) && l.evictOne()) continue;
                return;
            }
            if (l.connections.size() >= limits.maxConnections) l.evictOne();
            // Replies leave at once: headers and body are separate writes, and Nagle's algorithm
            // would hold the second until the client's delayed acknowledgement.
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            char ip[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
            c->peerIp = ip;
            c->peerPort = ntohs(addr.sin_port);
            c->acceptedAt = c->lastActive = Clock::now();
            c->outbox = std::make_shared<Outbox>(fd, l.held);
            l.updateInterest(*c);
            l.connections[fd] = std::move(c);
        }
    };

    // The worker is done and its whole reply has left: the connection reads its next request.
    auto finishReply = [&](Connection& c, bool keep) {
        c.awaitingReply = false;
        if (!keep || (c.peerClosed && c.buffer.empty())) return l.close(c.fd);
        c.lastActive = Clock::now();
        c.framing.reset(!c.buffer.empty());
        l.updateInterest(c);
        if (!c.buffer.empty()) advance(c); // a request sent before the reply
    };

    auto takeReturned = [&] {
        uint64_t count;
        while (::read(l.wakeFd, &count, sizeof count) > 0) {
        }
        std::vector<std::pair<int, bool>> back;
        std::vector<int> backlogged;
        {
            std::lock_guard lock(l.returnedMutex);
            back.swap(l.returned);
            backlogged.swap(l.backlogged);
        }
        for (int fd : backlogged)
            if (auto it = l.connections.find(fd); it != l.connections.end()) l.updateInterest(*it->second);
        for (const auto& [fd, keep] : back) {
            auto it = l.connections.find(fd);
            if (it == l.connections.end()) continue;
            Connection& c = *it->second;
            c.busy = false;
            --l.busy;
            l.buffered -= c.inWorker;
            c.inWorker = 0;
            bool failed;
            {
                std::lock_guard lock(c.outbox->mutex);
                failed = c.outbox->failed;
            }
            if (failed) {
                l.close(fd);
            } else if (l.pendingOut(c)) {
                c.awaitingReply = true;
                c.keepAfterReply = keep;
                l.updateInterest(c);
            } else {
                finishReply(c, keep);
            }
        }
    };

    auto writeTo = [&](Connection& c) {
        bool ok;
        {
            std::lock_guard lock(c.outbox->mutex);
            ok = c.outbox->flush();
        }
        if (!ok && !c.busy) return l.close(c.fd);
        if (c.awaitingReply && !l.pendingOut(c)) return finishReply(c, c.keepAfterReply);
        l.updateInterest(c);
    };

    auto sweep = [&] {
        const auto now = Clock::now();
        if (now - l.lastSweep < std::chrono::milliseconds(250)) return;
        l.lastSweep = now;
        std::vector<int> late, idle, slow;
        Connection* largest = nullptr;
        size_t largestOut = 0;
        for (const auto& [fd, c] : l.connections) {
            if (const size_t out = [&] {
                    std::lock_guard lock(c->outbox->mutex);
                    const Outbox& o = *c->outbox;
                    const double waited = std::chrono::duration<double>(now - o.backlogSince).count();
                    if (o.pending() && waited > limits.replyGraceSeconds &&
                        double(o.backlogSent) < waited * double(limits.minReplyBytesPerSecond))
                        slow.push_back(fd);
                    return o.pending();
                }();
                out > largestOut) {
                largest = c.get();
                largestOut = out;
            }
            if (c->busy || c->awaitingReply) continue;
            if (c->draining || c->framing.started) {
                const auto limit =
                    std::chrono::seconds(c->framing.headerEnd || c->draining ? limits.requestSeconds : limits.headerSeconds);
                if (now - c->framing.startedAt > limit) (c->draining ? idle : late).push_back(fd);
            } else if (now - c->lastActive > std::chrono::seconds(limits.idleSeconds)) {
                idle.push_back(fd);
            }
        }
        // Over the cap, the reply that holds the most goes first.
        if (largest && l.buffered + l.held > limits.maxBuffered) slow.push_back(largest->fd);
        for (int fd : slow)
            if (auto it = l.connections.find(fd); it != l.connections.end()) l.cut(*it->second);
        for (int fd : late)
            if (auto it = l.connections.find(fd); it != l.connections.end()) l.refuse(*it->second, 408);
        for (int fd : idle)
            l.close(fd);
        // Memory freed by workers goes back to the system once they are all idle again.
        if (l.servedSinceTrim && !l.busy && now - l.lastTrim > std::chrono::seconds(1)) {
            ::malloc_trim(0);
            l.lastTrim = now;
            l.servedSinceTrim = false;
        }
    };

    std::vector<epoll_event> events(256);
    while (!l.stopping) {
        // Without connections there is nothing to sweep: sleep until one comes or the gate stops.
        const bool quiet = l.connections.empty() && !l.servedSinceTrim;
        const int n = ::epoll_wait(l.epollFd, events.data(), int(events.size()), quiet ? -1 : 250);
        for (int i = 0; i < n && !l.stopping; ++i) {
            const int fd = events[size_t(i)].data.fd;
            if (fd == l.listenFd) {
                acceptAll();
            } else if (fd == l.wakeFd) {
                takeReturned();
            } else {
                auto it = l.connections.find(fd);
                if (it == l.connections.end()) continue;
                Connection& c = *it->second;
                if (c.interest & EPOLLOUT) {
                    writeTo(c); // whatever came: the reply is what the connection waits on
                } else if (!c.busy && !c.awaitingReply) {
                    if (c.draining)
                        drain(c);
                    else
                        readFrom(c);
                }
            }
        }
        sweep();
    }
}

} // namespace tarrow::standin
