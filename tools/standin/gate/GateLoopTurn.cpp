// One turn of the gate loop: what epoll reports is served light work first (new connections,
// workers' returns, replies, headers and small requests), then bodies within the turn's budget,
// the connections served longest ago first. A turn stays short however fast clients send, so a
// new request is read within a turn of its arrival.
#include "GateLoop.h"

#include <sys/epoll.h>

#include <algorithm>

namespace tarrow::standin {

void GateLoop::serve()
{
    std::vector<epoll_event> events(256);
    std::vector<int> bodies;
    while (!m_stopping) {
        // Sleeps until something arrives or the sweep has a deadline to keep.
        const int n = ::epoll_wait(m_epollFd, events.data(), int(events.size()), sleepMs());
        ++m_turn;
        if (n != 0) m_sweepOwed = true;
        bodies.clear();
        for (int i = 0; i < n && !m_stopping; ++i) {
            const int fd = events[std::size_t(i)].data.fd;
            if (fd == m_listenFd) {
                acceptAll();
            } else if (fd == m_wakeFd) {
                takeReturned();
            } else if (auto it = m_connections.find(fd); it != m_connections.end()) {
                Connection& c = *it->second;
                if (c.interest & EPOLLOUT)
                    writeTo(c); // whatever came: the reply is what the connection waits on
                else if (c.busy || c.awaitingReply)
                    continue;
                else if (inBody(c))
                    bodies.push_back(fd);
                else
                    readFrom(c, kHeadShare);
            }
        }
        if (!m_stopping) serveBodies(bodies);
        sweep();
    }
}

// Bodies left unread stay readable: epoll reports them again next turn.
void GateLoop::serveBodies(std::vector<int>& fds)
{
    auto turnOf = [this](int fd) {
        const auto it = m_connections.find(fd);
        return it == m_connections.end() ? m_turn : it->second->bodyTurn;
    };
    std::stable_sort(fds.begin(), fds.end(), [&](int a, int b) { return turnOf(a) < turnOf(b); });
    std::size_t budget = kTurnBodyBytes;
    for (int fd : fds) {
        if (!budget) return;
        const auto it = m_connections.find(fd);
        if (it == m_connections.end()) continue;
        Connection& c = *it->second;
        if (c.busy || c.awaitingReply || !inBody(c)) continue;
        c.bodyTurn = m_turn;
        const std::size_t share = std::min(kBodyShare, budget);
        budget -= c.draining ? drain(c, share) : readFrom(c, share);
    }
}

} // namespace tarrow::standin
