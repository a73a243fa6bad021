#include "ConnectionGate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tarrow::standin {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kWriteTimeoutMs = 5000;

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// One complete request as httplib reads it; the reply goes straight to the socket.
class BufferedStream : public httplib::Stream
{
public:
    BufferedStream(int fd, std::string bytes, std::string peerIp, int peerPort, int localPort)
        : m_fd(fd), m_bytes(std::move(bytes)), m_peerIp(std::move(peerIp)), m_peerPort(peerPort),
          m_localPort(localPort)
    {
    }

    bool is_readable() const override { return m_pos < m_bytes.size(); }
    bool is_writable() const override { return !m_failed && waitWritable(); }

    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_bytes.size() - m_pos);
        std::memcpy(ptr, m_bytes.data() + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_failed) return -1;
        noteHeaders(ptr, size);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(m_fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable()) continue;
            m_failed = true;
            return -1;
        }
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_peerIp;
        port = m_peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = m_localPort;
    }
    socket_t socket() const override { return m_fd; }

    bool failed() const { return m_failed; }
    bool closeAnnounced() const { return m_closeAnnounced; }

private:
    bool waitWritable() const
    {
        pollfd p{m_fd, POLLOUT, 0};
        int r;
        do
            r = ::poll(&p, 1, kWriteTimeoutMs);
        while (r < 0 && errno == EINTR);
        return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
    }

    // The reply's header block is the first write that is no interim (1xx) answer.
    void noteHeaders(const char* ptr, size_t size)
    {
        if (m_sawHeaders || size < 12 || std::strncmp(ptr, "HTTP/1.", 7) != 0) return;
        const std::string head(ptr, size);
        if (head[9] == '1') return;
        m_sawHeaders = true;
        m_closeAnnounced = lowerAscii(head).find("\r\nconnection: close\r\n") != std::string::npos;
    }

    int m_fd;
    std::string m_bytes;
    size_t m_pos = 0;
    std::string m_peerIp;
    int m_peerPort;
    int m_localPort;
    bool m_failed = false;
    bool m_sawHeaders = false;
    bool m_closeAnnounced = false;
};

struct Connection
{
    int fd = -1;
    std::string buffer;
    std::string peerIp;
    int peerPort = 0;
    bool busy = false;       // a worker has its request
    bool peerClosed = false; // the client sent all it will
    int served = 0;
    Clock::time_point lastActive;

    // Framing of the request at the front of the buffer.
    bool started = false;
    Clock::time_point startedAt;
    size_t searchFrom = 0;
    size_t headerEnd = 0; // 0: the headers are not complete yet
    enum class Body { none, length, chunked } body = Body::none;
    size_t contentLength = 0;
    size_t chunkPos = 0;
    enum class Chunk { size, data, trailer } chunk = Chunk::size;
    size_t chunkLeft = 0;
    size_t decoded = 0;
    size_t requestEnd = 0;

    void nextRequest()
    {
        started = !buffer.empty();
        startedAt = Clock::now();
        searchFrom = headerEnd = contentLength = chunkPos = chunkLeft = decoded = requestEnd = 0;
        body = Body::none;
        chunk = Chunk::size;
    }
};

enum class Frame { incomplete, complete, bad, tooLarge, headersTooLarge };

// Reads the headers' framing fields; bad when they contradict each other.
Frame readFraming(Connection& c, size_t maxBody)
{
    std::string contentLength;
    bool chunked = false;
    size_t line = c.buffer.find("\r\n") + 2;
    while (line < c.headerEnd - 2) {
        const size_t end = c.buffer.find("\r\n", line);
        const std::string field = c.buffer.substr(line, end - line);
        line = end + 2;
        const auto colon = field.find(':');
        if (colon == std::string::npos) return Frame::bad;
        const std::string name = lowerAscii(trimmed(field.substr(0, colon)));
        const std::string value = trimmed(field.substr(colon + 1));
        if (name == "transfer-encoding") {
            if (lowerAscii(value) != "chunked") return Frame::bad; // no other coding is served
            chunked = true;
        } else if (name == "content-length") {
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos ||
                (!contentLength.empty() && contentLength != value))
                return Frame::bad;
            contentLength = value;
        }
    }
    if (chunked && !contentLength.empty()) return Frame::bad;
    if (chunked) {
        c.body = Connection::Body::chunked;
        c.chunkPos = c.headerEnd;
    } else if (!contentLength.empty()) {
        c.body = Connection::Body::length;
        c.contentLength = std::stoull(contentLength);
        if (c.contentLength > maxBody) return Frame::tooLarge;
    }
    return Frame::complete;
}

// Walks the chunks that have arrived; complete once the last chunk and its trailers are in.
Frame walkChunks(Connection& c, size_t maxBody)
{
    for (;;) {
        if (c.chunk == Connection::Chunk::data) {
            if (c.buffer.size() < c.chunkPos + c.chunkLeft + 2) return Frame::incomplete;
            if (c.buffer.compare(c.chunkPos + c.chunkLeft, 2, "\r\n") != 0) return Frame::bad;
            c.chunkPos += c.chunkLeft + 2;
            c.chunk = Connection::Chunk::size;
            continue;
        }
        const size_t eol = c.buffer.find("\r\n", c.chunkPos);
        if (eol == std::string::npos)
            return c.buffer.size() - c.chunkPos > 4096 ? Frame::bad : Frame::incomplete;
        const std::string line = c.buffer.substr(c.chunkPos, eol - c.chunkPos);
        c.chunkPos = eol + 2;
        if (c.chunk == Connection::Chunk::trailer) {
            if (!line.empty()) continue;
            c.requestEnd = c.chunkPos;
            return Frame::complete;
        }
        const std::string digits = trimmed(line.substr(0, line.find(';')));
        if (digits.empty() || digits.size() > 15 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Frame::bad;
        const size_t size = std::stoull(digits, nullptr, 16);
        if (size == 0) {
            c.chunk = Connection::Chunk::trailer;
            continue;
        }
        c.decoded += size;
        if (c.decoded > maxBody) return Frame::tooLarge;
        c.chunkLeft = size;
        c.chunk = Connection::Chunk::data;
    }
}

Frame frame(Connection& c, const ConnectionGate::Limits& limits)
{
    if (!c.headerEnd) {
        const auto end = c.buffer.find("\r\n\r\n", c.searchFrom);
        if (end == std::string::npos) {
            if (c.buffer.size() > limits.maxHeader) return Frame::headersTooLarge;
            c.searchFrom = c.buffer.size() < 3 ? 0 : c.buffer.size() - 3;
            return Frame::incomplete;
        }
        if (end + 4 > limits.maxHeader) return Frame::headersTooLarge;
        c.headerEnd = end + 4;
        if (const Frame f = readFraming(c, limits.maxBody); f != Frame::complete) return f;
    }
    switch (c.body) {
    case Connection::Body::none:
        c.requestEnd = c.headerEnd;
        return Frame::complete;
    case Connection::Body::length:
        if (c.buffer.size() < c.headerEnd + c.contentLength) return Frame::incomplete;
        c.requestEnd = c.headerEnd + c.contentLength;
        return Frame::complete;
    case Connection::Body::chunked:
        return walkChunks(c, limits.maxBody);
    }
    return Frame::bad;
}

void sendRefusal(int fd, int status, const char* reason)
{
    const std::string body =
        std::string("{\"code\":") + std::to_string(status) + ",\"msg\":\"" + reason + "\"}";
    const std::string reply =
        "HTTP/1.1 " + std::to_string(status) + " " + reason +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: a client that does not read gets nothing.
    [[maybe_unused]] const ssize_t n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}
} // namespace

struct ConnectionGate::Loop
{
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int port = 0;
    std::map<int, std::unique_ptr<Connection>> connections;
    size_t buffered = 0;
    std::mutex returnedMutex;
    std::vector<std::pair<int, bool>> returned; // fd, keep the connection
    std::unique_ptr<httplib::ThreadPool> pool;
    std::atomic<bool> stopping{false};
    Clock::time_point lastSweep;

    void watch(int fd) const
    {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &e);
    }

    void close(int fd)
    {
        auto it = connections.find(fd);
        if (it == connections.end()) return;
        buffered -= it->second->buffer.size();
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections.erase(it);
    }

    void refuse(Connection& c, int status, const char* reason)
    {
        sendRefusal(c.fd, status, reason);
        close(c.fd);
    }

    // Makes room by closing the connection that has waited longest without a worker.
    bool evictOldest()
    {
        Connection* oldest = nullptr;
        for (auto& [fd, c] : connections)
            if (!c->busy && (!oldest || c->lastActive < oldest->lastActive)) oldest = c.get();
        if (!oldest) return false;
        close(oldest->fd);
        return true;
    }
};

ConnectionGate::ConnectionGate(Limits limits) : m_limits(limits), m_loop(std::make_unique<Loop>())
{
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
    l.watch(l.listenFd);
    l.watch(l.wakeFd);
    l.pool = std::make_unique<httplib::ThreadPool>(size_t(m_limits.workers));
    // httplib takes an invalid listening socket for a server shutting down and then stops
    // streamed replies short.
    svr_sock_ = l.listenFd;
    return l.port;
}

void ConnectionGate::stop()
{
    m_loop->stopping = true;
    if (m_loop->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_loop->wakeFd, &one, sizeof one);
    }
}

void ConnectionGate::runRequest(int fd, std::string bytes, bool lastOnConnection, const std::string& peerIp,
                                int peerPort, int localPort)
{
    BufferedStream stream(fd, std::move(bytes), peerIp, peerPort, localPort);
    bool closed = false;
    const bool ok = process_request(stream, lastOnConnection, closed, nullptr);
    const bool keep = ok && !closed && !lastOnConnection && !stream.failed() && !stream.closeAnnounced();
    {
        std::lock_guard lock(m_loop->returnedMutex);
        m_loop->returned.emplace_back(fd, keep);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_loop->wakeFd, &one, sizeof one);
}

void ConnectionGate::serve()
{
    Loop& l = *m_loop;
    const Limits& limits = m_limits;

    // Hands a complete request to a worker, or refuses it; the connection waits for its return.
    auto advance = [&](Connection& c) {
        switch (frame(c, limits)) {
        case Frame::incomplete:
            if (c.peerClosed) l.close(c.fd);
            return;
        case Frame::bad:
            return l.refuse(c, 400, "Bad Request");
        case Frame::tooLarge:
            return l.refuse(c, 413, "Payload Too Large");
        case Frame::headersTooLarge:
            return l.refuse(c, 431, "Request Header Fields Too Large");
        case Frame::complete:
            break;
        }
        std::string request = c.buffer.substr(0, c.requestEnd);
        c.buffer.erase(0, c.requestEnd);
        c.buffer.shrink_to_fit(); // an idle connection keeps no room for its last large request
        l.buffered -= request.size();
        c.busy = true;
        ++c.served;
        ::epoll_ctl(l.epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        const bool last = c.served >= limits.maxRequestsPerConnection || c.peerClosed;
        l.pool->enqueue(
            [this, fd = c.fd, request = std::move(request), last, ip = c.peerIp, peerPort = c.peerPort,
             port = l.port]() mutable { runRequest(fd, std::move(request), last, ip, peerPort, port); });
    };

    auto readFrom = [&](Connection& c) {
        char chunk[65536];
        size_t got = 0;
        while (got < 1024 * 1024) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (!c.started) {
                    c.started = true;
                    c.startedAt = Clock::now();
                }
                c.buffer.append(chunk, size_t(n));
                l.buffered += size_t(n);
                got += size_t(n);
                // Raw bytes over what any accepted request can take (chunk framing included).
                if (c.buffer.size() > limits.maxHeader + limits.maxBody + limits.maxBody / 8)
                    return l.refuse(c, 413, "Payload Too Large");
                if (l.buffered > limits.maxBuffered) return l.refuse(c, 503, "Service Unavailable");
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
            const int fd =
                ::accept4(l.listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if ((errno == EMFILE || errno == ENFILE) && l.evictOldest()) continue;
                return;
            }
            if (l.connections.size() >= limits.maxConnections) l.evictOldest();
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
            c->lastActive = Clock::now();
            l.connections[fd] = std::move(c);
            l.watch(fd);
        }
    };

    auto takeReturned = [&] {
        uint64_t count;
        while (::read(l.wakeFd, &count, sizeof count) > 0) {
        }
        std::vector<std::pair<int, bool>> back;
        {
            std::lock_guard lock(l.returnedMutex);
            back.swap(l.returned);
        }
        for (const auto& [fd, keep] : back) {
            auto it = l.connections.find(fd);
            if (it == l.connections.end()) continue;
            Connection& c = *it->second;
            c.busy = false;
            if (!keep || (c.peerClosed && c.buffer.empty())) {
                l.close(fd);
                continue;
            }
            c.lastActive = Clock::now();
            c.nextRequest();
            if (!c.buffer.empty()) advance(c); // a request sent before the reply
            it = l.connections.find(fd);
            if (it != l.connections.end() && !it->second->busy) l.watch(fd);
        }
    };

    auto sweep = [&] {
        const auto now = Clock::now();
        if (now - l.lastSweep < std::chrono::milliseconds(250)) return;
        l.lastSweep = now;
        std::vector<int> late, idle;
        for (const auto& [fd, c] : l.connections) {
            if (c->busy) continue;
            if (c->started) {
                const auto limit =
                    std::chrono::seconds(c->headerEnd ? limits.requestSeconds : limits.headerSeconds);
                if (now - c->startedAt > limit) late.push_back(fd);
            } else if (now - c->lastActive > std::chrono::seconds(limits.idleSeconds)) {
                idle.push_back(fd);
            }
        }
        for (int fd : late)
            l.refuse(*l.connections[fd], 408, "Request Timeout");
        for (int fd : idle)
            l.close(fd);
    };

    std::vector<epoll_event> events(256);
    while (!l.stopping) {
        // Without connections there is nothing to sweep: sleep until one comes or the gate stops.
        const int n =
            ::epoll_wait(l.epollFd, events.data(), int(events.size()), l.connections.empty() ? -1 : 250);
        for (int i = 0; i < n && !l.stopping; ++i) {
            const int fd = events[size_t(i)].data.fd;
            if (fd == l.listenFd) {
                acceptAll();
            } else if (fd == l.wakeFd) {
                takeReturned();
            } else {
                auto it = l.connections.find(fd);
                if (it != l.connections.end() && !it->second->busy) readFrom(*it->second);
            }
        }
        sweep();
    }
}

} // namespace tarrow::standin
