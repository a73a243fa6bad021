#include "GateLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarrow::standin {

namespace {
const char* reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

void sendReply(int fd, int status, std::string body)
{
    if (body.empty())
        body = "{\"code\":" + std::to_string(status) + ",\"msg\":\"" + reasonPhrase(status) + "\"}";
    const std::string reply =
        "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: a client that does not read gets nothing.
    [[maybe_unused]] const ssize_t n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}
} // namespace

GateLoop::GateLoop(const ConnectionGate::Limits& limits, const ConnectionGate::Admit& admit,
                   const ConnectionGate::Admit& lateRefusal, Run run)
    : m_limits(limits), m_admit(admit), m_lateRefusal(lateRefusal), m_run(std::move(run))
{
}

GateLoop::~GateLoop()
{
    shutdownWorkers();
    for (auto& [fd, c] : m_connections)
        ::close(fd);
    for (int fd : {m_listenFd, m_epollFd, m_wakeFd})
        if (fd >= 0) ::close(fd);
}

int GateLoop::bind(int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return -1;
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel's own cap on the backlog applies; every pending connection is taken at once anyway.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, SOMAXCONN) != 0)
        return -1;
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epollFd < 0 || m_wakeFd < 0) return -1;
    for (int fd : {m_listenFd, m_wakeFd}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &e);
    }
    m_pool = std::make_unique<WorkerPool>(std::size_t(m_limits.workers), m_limits.maxQueued);
    return m_port;
}

void GateLoop::stop()
{
    m_stopping = true;
    if (m_wakeFd >= 0) wake();
}

void GateLoop::shutdownWorkers()
{
    if (m_pool) m_pool->shutdown();
}

void GateLoop::returned(int fd, bool keep)
{
    {
        std::lock_guard lock(m_returnedMutex);
        m_returned.emplace_back(fd, keep);
    }
    wake();
}

void GateLoop::backlogged(int fd)
{
    {
        std::lock_guard lock(m_returnedMutex);
        m_backlogged.push_back(fd);
    }
    wake();
}

void GateLoop::wake() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

std::size_t GateLoop::pendingOut(Connection& c) const
{
    std::lock_guard lock(c.outbox->mutex);
    return c.outbox->pending();
}

// Reads while no worker has the connection; waits to write while a reply waits.
void GateLoop::updateInterest(Connection& c)
{
    uint32_t want = EPOLLIN | EPOLLRDHUP;
    if (c.busy || c.awaitingReply) want = pendingOut(c) ? uint32_t(EPOLLOUT) : 0u;
    if (want == c.interest) return;
    epoll_event e{};
    e.events = want;
    e.data.fd = c.fd;
    ::epoll_ctl(m_epollFd, !c.interest ? EPOLL_CTL_ADD : want ? EPOLL_CTL_MOD : EPOLL_CTL_DEL, c.fd, &e);
    c.interest = want;
}

void GateLoop::close(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end()) return;
    Connection& c = *it->second;
    m_buffered -= c.buffer.size() + c.inWorker;
    {
        std::lock_guard lock(c.outbox->mutex);
        c.outbox->fail();
    }
    if (c.interest) ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    m_connections.erase(it);
}

void GateLoop::refuse(Connection& c, int status)
{
    sendReply(c.fd, status, {});
    close(c.fd);
}

// A request out of time: one whose headers arrived whole is answered what they decide, if they
// decide a refusal (a client that is refused anyway learns why, not that it was slow).
void GateLoop::refuseLate(Connection& c)
{
    ConnectionGate::Admission a;
    if (c.framing.headerEnd && m_lateRefusal) a = m_lateRefusal(c.framing.head);
    if (!a.status) return refuse(c, 408);
    sendReply(c.fd, a.status, std::move(a.body));
    close(c.fd);
}

// Answers before the body is read, then drops whatever of it still comes.
void GateLoop::refuseAndDrain(Connection& c, int status, std::string body)
{
    sendReply(c.fd, status, std::move(body));
    ::shutdown(c.fd, SHUT_WR);
    m_buffered -= c.buffer.size();
    std::string().swap(c.buffer);
    c.draining = true;
}

// Cuts a connection off, dropping what the kernel still holds for it too; one a worker still has
// is closed when the worker returns it.
void GateLoop::cut(Connection& c)
{
    const linger reset{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    if (!c.busy) return close(c.fd);
    std::lock_guard lock(c.outbox->mutex);
    c.outbox->fail();
    ::shutdown(c.fd, SHUT_RDWR);
}

void GateLoop::acceptAll()
{
    for (;;) {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        const int fd =
            ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && evictOne()) continue;
            return;
        }
        if (m_connections.size() >= m_limits.maxConnections) evictOne();
        // Replies leave at once: headers and body are separate writes, and Nagle's algorithm would
        // hold the second until the client's delayed acknowledgement.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // The kernel holds a few hundred KB of a reply, not megabytes: the rest waits in the
        // outbox, where it counts against the cap and a slow reader is seen.
        const int sendBuffer = 256 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
        c->peerIp = ip;
        c->peerPort = ntohs(addr.sin_port);
        c->acceptedAt = c->lastActive = Clock::now();
        c->outbox = std::make_shared<Outbox>(fd, m_held);
        updateInterest(*c);
        Connection& accepted = *c;
        m_connections[fd] = std::move(c);
        // A client sends its request as it connects: read it now rather than a turn later.
        readFrom(accepted, kHeadShare);
    }
}

std::size_t GateLoop::readFrom(Connection& c, std::size_t share)
{
    char chunk[65536];
    std::size_t got = 0;
    while (got < share) {
        const ssize_t n = ::recv(c.fd, chunk, std::min(sizeof chunk, share - got), 0);
        if (n > 0) {
            if (!c.framing.started) {
                c.framing.started = true;
                c.framing.startedAt = Clock::now();
            }
            c.buffer.append(chunk, std::size_t(n));
            m_buffered += std::size_t(n);
            got += std::size_t(n);
            // Raw bytes over what any accepted request can take (chunk framing included).
            if (c.buffer.size() > m_limits.maxHeader + m_limits.maxBody + m_limits.maxBody / 8)
                return refuse(c, 413), got;
            if (m_buffered + m_held > m_limits.maxBuffered) return refuse(c, 503), got;
            continue;
        }
        if (n == 0) {
            c.peerClosed = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return close(c.fd), got;
    }
    c.lastActive = Clock::now();
    if (c.buffer.empty() && c.peerClosed) return close(c.fd), got;
    if (!c.buffer.empty()) advance(c);
    return got;
}

std::size_t GateLoop::drain(Connection& c, std::size_t share)
{
    // The kernel drops the bytes without copying them out.
    std::size_t got = 0;
    while (got < share) {
        const ssize_t n = ::recv(c.fd, nullptr, share - got, MSG_TRUNC);
        if (n > 0) {
            got += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return close(c.fd), got;
    }
    return got;
}

// Hands a complete request to a worker, or refuses it; the connection waits for its return.
void GateLoop::advance(Connection& c)
{
    for (;;) {
        switch (frame(c.buffer, c.framing, m_limits.maxHeader, m_limits.maxBody)) {
        case Frame::incomplete:
            if (c.peerClosed) close(c.fd);
            return;
        case Frame::bad:
            return refuse(c, 400);
        case Frame::tooLarge:
            return refuse(c, 413);
        case Frame::headersTooLarge:
            return refuse(c, 431);
        case Frame::headers:
            if (!admit(c)) return;
            continue;
        case Frame::complete:
            return dispatch(c);
        }
    }
}

// What the headers of a request with a body decide; false when it was refused.
bool GateLoop::admit(Connection& c)
{
    Framing& f = c.framing;
    f.admitted = true;
    const ConnectionGate::Admission a = m_admit ? m_admit(f.head) : ConnectionGate::Admission{};
    if (a.status) return refuseAndDrain(c, a.status, a.body), false;
    f.maxBody = std::min(f.maxBody, a.maxBody);
    if (f.body == Framing::Body::length) {
        if (f.contentLength > f.maxBody) return refuseAndDrain(c, 413, {}), false;
        c.buffer.reserve(f.headerEnd + f.contentLength); // no doubling on the way
    }
    return true;
}

void GateLoop::dispatch(Connection& c)
{
    std::string request;
    if (c.framing.requestEnd == c.buffer.size()) {
        request.swap(c.buffer);
    } else {
        request = c.buffer.substr(0, c.framing.requestEnd);
        c.buffer.erase(0, c.framing.requestEnd);
        c.buffer.shrink_to_fit(); // an idle connection keeps no room for its last large request
    }
    const bool last = c.served + 1 >= m_limits.maxRequestsPerConnection || c.peerClosed;
    c.inWorker = request.size(); // still counted against the cap until the worker is done
    GateJob job{c.fd, std::move(request), last, c.peerIp, c.peerPort, m_port, c.outbox};
    if (!m_pool->enqueue([this, job = std::move(job)]() mutable { m_run(std::move(job)); })) {
        m_buffered -= c.inWorker;
        c.inWorker = 0;
        return refuse(c, 503);
    }
    c.busy = true;
    ++c.served;
    ++m_busy;
    m_servedSinceTrim = true;
    updateInterest(c);
}

void GateLoop::takeReturned()
{
    uint64_t count;
    while (::read(m_wakeFd, &count, sizeof count) > 0) {
    }
    std::vector<std::pair<int, bool>> back;
    std::vector<int> backlogged;
    {
        std::lock_guard lock(m_returnedMutex);
        back.swap(m_returned);
        backlogged.swap(m_backlogged);
    }
    for (int fd : backlogged)
        if (auto it = m_connections.find(fd); it != m_connections.end()) updateInterest(*it->second);
    for (const auto& [fd, keep] : back) {
        auto it = m_connections.find(fd);
        if (it == m_connections.end()) continue;
        Connection& c = *it->second;
        c.busy = false;
        --m_busy;
        m_buffered -= c.inWorker;
        c.inWorker = 0;
        bool failed;
        {
            std::lock_guard lock(c.outbox->mutex);
            failed = c.outbox->failed;
        }
        if (failed) {
            close(fd);
        } else if (pendingOut(c)) {
            c.awaitingReply = true;
            c.keepAfterReply = keep;
            updateInterest(c);
        } else {
            finishReply(c, keep);
        }
    }
}

// The worker is done and its whole reply has left: the connection reads its next request.
void GateLoop::finishReply(Connection& c, bool keep)
{
    c.awaitingReply = false;
    if (!keep || (c.peerClosed && c.buffer.empty())) return close(c.fd);
    c.lastActive = Clock::now();
    c.framing.reset(!c.buffer.empty());
    updateInterest(c);
    if (!c.buffer.empty()) advance(c); // a request sent before the reply
}

void GateLoop::writeTo(Connection& c)
{
    bool ok;
    {
        std::lock_guard lock(c.outbox->mutex);
        ok = c.outbox->flush();
    }
    if (!ok && !c.busy) return close(c.fd);
    if (c.awaitingReply && !pendingOut(c)) return finishReply(c, c.keepAfterReply);
    updateInterest(c);
}

} // namespace tarrow::standin
