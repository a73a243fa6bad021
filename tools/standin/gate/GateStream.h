#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarrow::standin {

// A connection's reply on its way out. The worker sends what the socket takes at once and leaves
// the rest here; the event loop sends that as the client reads, so a client that reads slowly
// never holds a worker. Bytes waiting here count in `held`, which the gate keeps under its cap.
struct Outbox
{
    Outbox(int socket, std::atomic<std::size_t>& heldBytes) : fd(socket), held(heldBytes) {}

    const int fd;
    std::atomic<std::size_t>& held;
    std::mutex mutex;
    std::string bytes; // bytes[sent...] wait to be sent
    std::size_t sent = 0;
    bool failed = false; // the client is gone or was cut off: nothing more is sent
    std::chrono::steady_clock::time_point backlogSince; // when bytes began to wait
    std::size_t backlogSent = 0;                        // sent since then

    std::size_t pending() const { return bytes.size() - sent; }
    // Sends what the socket takes now (hold mutex); false when the connection failed.
    bool flush();
    // Drops what waits and sends nothing more (hold mutex).
    void fail();
};

// One complete request as httplib reads it; the reply goes out through the connection's outbox.
class GateStream : public httplib::Stream
{
public:
    GateStream(std::shared_ptr<Outbox> outbox, std::string bytes, std::string peerIp, int peerPort,
               int localPort, std::function<void()> backlogged);

    bool is_readable() const override { return m_pos < m_bytes.size(); }
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_outbox->fd; }

    bool failed() const;
    bool closeAnnounced() const { return m_closeAnnounced; }

private:
    // The reply's header block is the first write that is no interim (1xx) answer.
    void noteHeaders(const char* ptr, size_t size);

    std::shared_ptr<Outbox> m_outbox;
    std::string m_bytes;
    size_t m_pos = 0;
    std::string m_peerIp;
    int m_peerPort;
    int m_localPort;
    std::function<void()> m_backlogged; // tells the loop that bytes wait
    bool m_sawHeaders = false;
    bool m_closeAnnounced = false;
};

} // namespace tarrow::standin
