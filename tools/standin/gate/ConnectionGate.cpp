#include "ConnectionGate.h"

#include "GateLoop.h"

#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>

namespace tarrow::standin {

namespace {
// Buffers freed by workers stay in their allocator arenas unless the arenas are few and large
// blocks are mapped on their own; the loop hands back what is free now and then.
thread_local int t_clientFd = -1;

bool peerClosed(int fd)
{
    pollfd gone{fd, POLLRDHUP, 0};
    return ::poll(&gone, 1, 0) > 0 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void boundAllocatorMemory()
{
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
} // namespace

ConnectionGate::ConnectionGate(Limits limits) : m_limits(limits)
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
    m_loop = std::make_unique<GateLoop>(m_limits, m_admit, m_lateRefusal,
                                        [this](GateJob job) { runRequest(std::move(job)); });
}

ConnectionGate::~ConnectionGate()
{
    stop();
    svr_sock_ = INVALID_SOCKET;
    m_loop->shutdownWorkers();
}

int ConnectionGate::bindLoopback(int port)
{
    const int bound = m_loop->bind(port);
    // httplib takes an invalid listening socket for a server shutting down and then stops
    // streamed replies short.
    if (bound > 0) svr_sock_ = m_loop->listenFd();
    return bound;
}

void ConnectionGate::serve()
{
    m_loop->serve();
}

void ConnectionGate::stop()
{
    m_loop->stop();
}

bool ConnectionGate::clientGone()
{
    return t_clientFd >= 0 && peerClosed(t_clientFd);
}

void ConnectionGate::runRequest(GateJob job)
{
    bool keep = false;
    // Work whose client went away while it waited for a worker is not done.
    if (!peerClosed(job.fd)) {
        GateLoop& loop = *m_loop;
        const int fd = job.fd;
        dropAcceptEncoding(job.bytes);
        GateStream stream(job.outbox, std::move(job.bytes), job.peerIp, job.peerPort, job.localPort,
                          [&loop, fd] { loop.backlogged(fd); });
        bool closed = false;
        t_clientFd = fd;
        const bool ok = process_request(stream, job.last, closed, nullptr);
        t_clientFd = -1;
        keep = ok && !closed && !job.last && !stream.failed() && !stream.closeAnnounced();
    }
    m_loop->returned(job.fd, keep);
}

} // namespace tarrow::standin
