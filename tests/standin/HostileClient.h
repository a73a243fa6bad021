#pragma once

// What the hostile-client tests share: raw loopback connections, the stand-in's resident memory,
// and the application's own requests, which must stay answered whatever others send.
#include "platform/backend/BackendConfig.h"

#include <QFile>
#include <QString>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace tarrow::test {

inline const std::string kAnon = "standin-anon-key";
inline const httplib::Headers kAnonHeaders{{"apikey", kAnon}, {"Authorization", "Bearer " + kAnon}};

// A loopback TCP connection; blocking unless asked otherwise. receiveBuffer > 0 sets the socket's
// receive buffer before it connects (a client that takes little at a time).
inline int connectTo(int port, bool blocking = true, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

inline void sendAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The status of the reply on fd, 0 when the connection ended (or timeoutMs passed) without one.
// Reads the whole reply when it has a Content-Length, so the connection can carry another.
inline int replyStatus(int fd, int timeoutMs)
{
    std::string got;
    char buf[4096];
    auto complete = [&] {
        const auto end = got.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const auto at = got.find("Content-Length: ");
        if (at == std::string::npos || at > end) return true;
        return got.size() >= end + 4 + std::stoul(got.substr(at + 16));
    };
    for (pollfd p{fd, POLLIN, 0}; !complete() && ::poll(&p, 1, timeoutMs) > 0;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : 0;
}

// Under AddressSanitizer (scripts/sanitize.sh) freed memory waits in a quarantine of 256 MB and every
// block carries redzones and shadow: a resident size there says nothing about what the code keeps.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizesHold = false;
#else
inline constexpr bool kResidentSizesHold = true;
#endif

// Resident memory of a process, in MB.
inline long residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// The application's own bound on a request: one answered later counts as lost.
inline int applicationRequestBoundMs()
{
    return BackendConfig().requestTimeoutMs;
}

// A client that waits for an answer as long as the application does (cpp-httplib's own bound is 5 s).
inline httplib::Client applicationClient(int port)
{
    httplib::Client client("127.0.0.1", port);
    const int bound = applicationRequestBoundMs() / 1000;
    client.set_connection_timeout(bound, 0);
    client.set_read_timeout(bound, 0);
    client.set_write_timeout(bound, 0);
    return client;
}

// What the application itself asks: a fresh connection, answered within the application's bound.
inline bool applicationIsServed(int port, const std::string& key = kAnon)
{
    httplib::Client client = applicationClient(port);
    auto r =
        client.Get("/rest/v1/app_versions?select=*", {{"apikey", key}, {"Authorization", "Bearer " + key}});
    return r && r->status == 200;
}

// The application's own stand-in loads its speech model in the background as it starts; a
// recording sent to it is answered only once the model is there. Memory measured before that
// would count the model as growth. True once a (bad) recording got its 400.
inline bool speechModelLoaded(int port, const std::string& speechKey = "standin-speech-key")
{
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(120, 0); // the model loads in a few seconds alone, many more on a busy machine
    const auto body = nlohmann::json::to_msgpack(
        nlohmann::json{{"whisper_input",
                        {{"audio", {{"audio_bytes", nlohmann::json::binary({'O', 'g', 'g', 'S'})}}},
                         {"whisper_params", {{"audio_language", "en"}}}}}});
    auto r = http.Post("/environments/production/predict", {{"Authorization", "Api-Key " + speechKey}},
                       std::string(body.begin(), body.end()), "application/octet-stream");
    return r && r->status == 400;
}

} // namespace tarrow::test
