/*
 * Carries one request's bytes into httplib and its reply back out to the socket. A worker's write
 * sends straight to the socket while nothing waits, and appends whatever the socket refuses to the
 * connection's shared Outbox, under the outbox mutex. The first waiting byte stamps backlogSince
 * and calls the loop's callback once the lock is released. The loop later calls flush, with the
 * mutex held, to send the rest, and fail drops the rest. noteHeaders records whether the first
 * non-1xx header block announces Connection: close.
 */
#include "GateStream.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace tarrow::standin {

namespace {
std::string asciiLower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

bool Outbox::flush()
{
    // Sends until everything is out, the socket would block, or a send fails; on a block the rest
    // stays pending and the call still succeeds.
    while (!failed && sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            backlogSent += size_t(n);
            // Each byte sent leaves the gate-wide held count, which the loop compares against its
            // buffering cap.
            held -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        fail();
    }
    if (sent == bytes.size()) {
        std::string().swap(bytes); // an idle connection keeps no room for its last large reply
        sent = 0;
    }
    return !failed;
}

void Outbox::fail()
{
    failed = true;
    // pending() must be read before bytes is cleared, or held would keep the dropped bytes.
    held -= pending();
    std::string().swap(bytes);
    sent = 0;
}

GateStream::GateStream(std::shared_ptr<Outbox> outbox, std::string bytes, std::string peerIp, int peerPort,
                       int localPort, std::function<void()> backlogged)
    : m_outbox(std::move(outbox)), m_bytes(std::move(bytes)), m_peerIp(std::move(peerIp)),
      m_peerPort(peerPort), m_localPort(localPort), m_backlogged(std::move(backlogged))
{
}

bool GateStream::is_writable() const
{
    std::lock_guard lock(m_outbox->mutex);
    return !m_outbox->failed;
}

bool GateStream::failed() const
{
    std::lock_guard lock(m_outbox->mutex);
    return m_outbox->failed;
}

ssize_t GateStream::read(char* ptr, size_t size)
{
    // Serves the request bytes already held; returns 0 once they are used up.
    const size_t n = std::min(size, m_bytes.size() - m_pos);
    std::memcpy(ptr, m_bytes.data() + m_pos, n);
    m_pos += n;
    return ssize_t(n);
}

ssize_t GateStream::write(const char* ptr, size_t size)
{
    noteHeaders(ptr, size);
    bool backlogStarted = false;
    {
        std::lock_guard lock(m_outbox->mutex);
        Outbox& out = *m_outbox;
        if (out.failed) return -1;
        size_t done = 0;
        // Nothing waits: straight to the socket, as far as it takes it.
        while (out.pending() == 0 && done < size) {
            const ssize_t n = ::send(out.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            out.fail();
            return -1;
        }
        if (done < size) {
            if (out.pending() == 0) {
                out.backlogSince = std::chrono::steady_clock::now();
                out.backlogSent = 0;
                backlogStarted = true;
            }
            out.bytes.append(ptr + done, size - done);
            out.held += size - done;
        }
    }
    if (backlogStarted) m_backlogged();
    // The whole write counts as accepted even when part of it only waits in the outbox.
    return ssize_t(size);
}

void GateStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    ip = m_peerIp;
    port = m_peerPort;
}

void GateStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    ip = "127.0.0.1";
    port = m_localPort;
}

void GateStream::noteHeaders(const char* ptr, size_t size)
{
    if (m_sawHeaders || size < 12 || std::strncmp(ptr, "HTTP/1.", 7) != 0) return;
    const std::string head(ptr, size);
    // Index 9 is the status code's first digit: for "HTTP/1.1 100 Continue" it is '1', so interim
    // answers are skipped.
    if (head[9] == '1') return;
    m_sawHeaders = true;
    // Matches only this exact lowercased header line inside this one write.
    m_closeAnnounced = asciiLower(head).find("\r\nconnection: close\r\n") != std::string::npos;
}

} // namespace tarrow::standin
