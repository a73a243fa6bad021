// The gate loop's housekeeping: which connection makes room, replies read too slowly, requests
// that take too long, idle connections, and memory handed back.
#include "GateLoop.h"

#include <malloc.h>

#include <algorithm>
#include <sys/socket.h>

namespace tarrow::standin {

// Makes room: a refused connection first, then one that never sent a whole request (the oldest:
// a flood's own, not the application's new one), then an idle kept-alive one (the newest: the
// application's own connection is an old one).
bool GateLoop::evictOne()
{
    Connection* victim = nullptr;
    auto rank = [](const Connection& c) { return c.draining ? 0 : c.served == 0 ? 1 : 2; };
    for (auto& [fd, c] : m_connections) {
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

// A reply that waits must leave at the minimum rate after a grace; over the cap, the reply that
// holds the most goes first.
void GateLoop::cutSlowReplies(Clock::time_point now)
{
    std::vector<int> slow;
    int largest = -1;
    std::size_t largestOut = 0;
    for (const auto& [fd, c] : m_connections) {
        std::lock_guard lock(c->outbox->mutex);
        const Outbox& o = *c->outbox;
        if (!o.pending()) continue;
        const double waited = std::chrono::duration<double>(now - o.backlogSince).count();
        if (waited > m_limits.replyGraceSeconds &&
            double(o.backlogSent) < waited * double(m_limits.minReplyBytesPerSecond))
            slow.push_back(fd);
        if (o.pending() > largestOut) largest = fd, largestOut = o.pending();
    }
    if (largest >= 0 && m_buffered + m_held > m_limits.maxBuffered) slow.push_back(largest);
    for (int fd : slow)
        if (auto it = m_connections.find(fd); it != m_connections.end()) cut(*it->second);
}

int GateLoop::sleepMs() const
{
    Clock::time_point next = m_nextDeadline;
    if (m_sweepOwed) next = std::min(next, m_lastSweep + kSweepEvery);
    if (next == Clock::time_point::max()) return -1;
    next = std::max(next, m_lastSweep + kSweepEvery); // no sweep runs sooner
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(wait, 0, 24LL * 3600 * 1000));
}

void GateLoop::sweep()
{
    const auto now = Clock::now();
    if (now - m_lastSweep < kSweepEvery) return;
    m_lastSweep = now;
    m_sweepOwed = false;
    cutSlowReplies(now);
    std::vector<int> late, idle;
    for (const auto& [fd, c] : m_connections) {
        if (c->busy || c->awaitingReply) continue;
        if (c->draining || c->framing.started) {
            const bool body = c->framing.headerEnd || c->draining;
            const auto limit = std::chrono::seconds(body ? m_limits.requestSeconds : m_limits.headerSeconds);
            if (now - c->framing.startedAt > limit) (c->draining ? idle : late).push_back(fd);
        } else if (now - c->lastActive > std::chrono::seconds(m_limits.idleSeconds)) {
            idle.push_back(fd);
        }
    }
    for (int fd : late)
        if (auto it = m_connections.find(fd); it != m_connections.end()) refuseLate(*it->second);
    for (int fd : idle)
        close(fd);
    // Memory freed by workers goes back to the system once they are all idle again.
    if (m_servedSinceTrim && !m_busy && now - m_lastTrim > std::chrono::seconds(1)) {
        ::malloc_trim(0);
        m_lastTrim = now;
        m_servedSinceTrim = false;
    }
    m_nextDeadline = nextDeadline(now);
}

// When a sweep next has work: a reply waiting (its rate is watched at the sweep's pace), a request
// or refusal running out of time, an idle connection to close, memory to hand back. A worker's
// return wakes the loop by itself.
GateLoop::Clock::time_point GateLoop::nextDeadline(Clock::time_point now) const
{
    Clock::time_point next = Clock::time_point::max();
    const auto consider = [&next](Clock::time_point t) { next = std::min(next, t); };
    const auto past = std::chrono::milliseconds(1); // the limits are passed strictly
    if (m_servedSinceTrim && !m_busy) consider(m_lastTrim + std::chrono::seconds(1) + past);
    if (m_held > 0) consider(now + kSweepEvery);
    for (const auto& [fd, c] : m_connections) {
        if (c->busy || c->awaitingReply) continue;
        if (c->draining || c->framing.started) {
            const bool body = c->framing.headerEnd || c->draining;
            consider(c->framing.startedAt +
                     std::chrono::seconds(body ? m_limits.requestSeconds : m_limits.headerSeconds) + past);
        } else {
            consider(c->lastActive + std::chrono::seconds(m_limits.idleSeconds) + past);
        }
    }
    return next;
}

} // namespace tarrow::standin
