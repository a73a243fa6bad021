#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace tarrow::standin {

// What the request line and header fields say, before any of the body is read.
struct RequestHead
{
    std::string method;
    std::string path;                          // the target without its query
    std::map<std::string, std::string> fields; // lower-case names; the first of repeated ones
    bool hasBody = false;                      // a non-zero Content-Length, or chunked
    std::size_t contentLength = 0;

    std::string field(const std::string& lowerName) const
    {
        const auto it = fields.find(lowerName);
        return it == fields.end() ? std::string() : it->second;
    }
};

enum class Frame { incomplete, headers, complete, bad, tooLarge, headersTooLarge };

// Framing of the request at the front of a connection's buffer, as far as it has arrived.
struct Framing
{
    bool started = false;
    std::chrono::steady_clock::time_point startedAt;
    std::size_t searchFrom = 0;
    std::size_t headerEnd = 0; // 0: the headers are not complete yet
    bool admitted = false;     // the headers were shown to the admission check
    enum class Body { none, length, chunked } body = Body::none;
    std::size_t contentLength = 0;
    std::size_t maxBody = 0; // this request's cap, set from the headers
    std::size_t chunkPos = 0;
    enum class Chunk { size, data, trailer } chunk = Chunk::size;
    std::size_t chunkLeft = 0;
    std::size_t decoded = 0;
    std::size_t requestEnd = 0;
    RequestHead head;

    // Starts on the next request; started when bytes of it are already in the buffer.
    void reset(bool bytesWaiting)
    {
        *this = Framing{};
        started = bytesWaiting;
        startedAt = std::chrono::steady_clock::now();
    }
};

// Advances the framing over what the buffer holds. Returns headers once, when the header block
// is complete and the request has a body (so the caller can decide on it first); complete when
// the whole request is in.
Frame frame(const std::string& buffer, Framing& f, std::size_t maxHeader, std::size_t maxBody);

// Drops the Accept-Encoding fields of the request at the front of bytes: replies on loopback go out
// as they are (the library would compress them with Brotli or gzip, CPU spent for nothing).
void dropAcceptEncoding(std::string& bytes);

} // namespace tarrow::standin
