/*
 * Frames an HTTP/1.1 request at the front of a connection buffer, one call per arrival of bytes,
 * resuming from the state kept in Framing. The code first looks for the header block, reads it
 * with readHead, then waits for a Content-Length body or walks the chunks. A request with a body
 * stops once at Frame::headers until the caller sets admitted, and the caller may lower maxBody in
 * between. dropAcceptEncoding edits a complete request in place before a worker parses it.
 */
#include "GateFraming.h"

#include <algorithm>
#include <cctype>

namespace tarrow::standin {

namespace {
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

// Reads the request line and the header fields; bad when the framing fields contradict each other.
Frame readHead(const std::string& buffer, Framing& f, std::size_t maxBody)
{
    const size_t lineEnd = buffer.find("\r\n");
    const std::string requestLine = buffer.substr(0, lineEnd);
    const auto sp = requestLine.find(' ');
    f.head.method = requestLine.substr(0, sp);
    if (sp != std::string::npos) {
        const std::string target = requestLine.substr(sp + 1, requestLine.find(' ', sp + 1) - sp - 1);
        f.head.path = target.substr(0, target.find('?'));
    }
    std::string contentLength;
    bool chunked = false;
    size_t line = lineEnd + 2;
    // headerEnd lies past the blank line, so headerEnd - 2 is where that empty line starts, and
    // the loop stops before it.
    while (line < f.headerEnd - 2) {
        const size_t end = buffer.find("\r\n", line);
        const std::string field = buffer.substr(line, end - line);
        line = end + 2;
        const auto colon = field.find(':');
        if (colon == std::string::npos) return Frame::bad;
        // emplace keeps only the first of repeated names, but repeated Content-Length fields are
        // still checked below.
        const std::string name = lowerAscii(trimmed(field.substr(0, colon)));
        const std::string value = trimmed(field.substr(colon + 1));
        f.head.fields.emplace(name, value);
        if (name == "transfer-encoding") {
            if (lowerAscii(value) != "chunked") return Frame::bad; // no other coding is served
            chunked = true;
        } else if (name == "content-length") {
            // At most 18 decimal digits keeps std::stoull within 64 bits. Repeats must match as
            // text, so "10" followed by "010" is bad.
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos ||
                (!contentLength.empty() && contentLength != value))
                return Frame::bad;
            contentLength = value;
        }
    }
    if (chunked && !contentLength.empty()) return Frame::bad;
    f.maxBody = maxBody;
    if (chunked) {
        f.body = Framing::Body::chunked;
        f.chunkPos = f.headerEnd;
        f.head.hasBody = true;
    } else if (!contentLength.empty()) {
        f.body = Framing::Body::length;
        f.contentLength = std::stoull(contentLength);
        f.head.contentLength = f.contentLength;
        f.head.hasBody = f.contentLength > 0;
        // This is the server-wide cap; frame checks again after the admission may have lowered it.
        if (f.contentLength > maxBody) return Frame::tooLarge;
    }
    return Frame::complete;
}

// Walks the chunks that have arrived; complete once the last chunk and its trailers are in.
Frame walkChunks(const std::string& buffer, Framing& f)
{
    for (;;) {
        if (f.chunk == Framing::Chunk::data) {
            // The code needs the whole chunk plus its CRLF: with chunkPos 100 and chunkLeft 5, the
            // buffer must hold 107 bytes.
            if (buffer.size() < f.chunkPos + f.chunkLeft + 2) return Frame::incomplete;
            if (buffer.compare(f.chunkPos + f.chunkLeft, 2, "\r\n") != 0) return Frame::bad;
            f.chunkPos += f.chunkLeft + 2;
            f.chunk = Framing::Chunk::size;
            continue;
        }
        const size_t eol = buffer.find("\r\n", f.chunkPos);
        if (eol == std::string::npos)
            return buffer.size() - f.chunkPos > 4096 ? Frame::bad : Frame::incomplete;
        const std::string line = buffer.substr(f.chunkPos, eol - f.chunkPos);
        f.chunkPos = eol + 2;
        if (f.chunk == Framing::Chunk::trailer) {
            if (!line.empty()) continue;
            f.requestEnd = f.chunkPos;
            return Frame::complete;
        }
        const std::string digits = trimmed(line.substr(0, line.find(';')));
        // Extensions after ';' are ignored, and 15 hex digits keep a size below 2^60.
        if (digits.empty() || digits.size() > 15 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Frame::bad;
        const size_t size = std::stoull(digits, nullptr, 16);
        if (size == 0) {
            f.chunk = Framing::Chunk::trailer;
            continue;
        }
        f.decoded += size;
        // decoded adds each size as its line is read, so an oversize body is refused before its
        // data arrives.
        if (f.decoded > f.maxBody) return Frame::tooLarge;
        f.chunkLeft = size;
        f.chunk = Framing::Chunk::data;
    }
}
} // namespace

Frame frame(const std::string& buffer, Framing& f, std::size_t maxHeader, std::size_t maxBody)
{
    if (!f.headerEnd) {
        const auto end = buffer.find("\r\n\r\n", f.searchFrom);
        if (end == std::string::npos) {
            if (buffer.size() > maxHeader) return Frame::headersTooLarge;
            // The next search starts 3 bytes back, so a terminator split across reads is still
            // found: a 100-byte buffer ending in "\r\n\r" resumes at 97.
            f.searchFrom = buffer.size() < 3 ? 0 : buffer.size() - 3;
            return Frame::incomplete;
        }
        if (end + 4 > maxHeader) return Frame::headersTooLarge;
        f.headerEnd = end + 4;
        if (const Frame r = readHead(buffer, f, maxBody); r != Frame::complete) return r;
    }
    // Keeps returning headers until the caller sets admitted; requests without a body skip
    // admission.
    if (!f.admitted && f.head.hasBody) return Frame::headers;
    if (f.contentLength > f.maxBody) return Frame::tooLarge; // the admission lowered the cap
    switch (f.body) {
    case Framing::Body::none:
        f.requestEnd = f.headerEnd;
        return Frame::complete;
    case Framing::Body::length:
        if (buffer.size() < f.headerEnd + f.contentLength) return Frame::incomplete;
        f.requestEnd = f.headerEnd + f.contentLength;
        return Frame::complete;
    case Framing::Body::chunked:
        return walkChunks(buffer, f);
    }
    return Frame::bad;
}

void dropAcceptEncoding(std::string& bytes)
{
    static const std::string name = "accept-encoding:";
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return;
    std::size_t line = bytes.find("\r\n") + 2; // past the request line
    for (std::size_t stop = end + 2; line < stop;) {
        const std::size_t next = bytes.find("\r\n", line) + 2;
        // Each byte of the buffer is lower-cased and compared with the name, so a field in any
        // letter case matches.
        const bool match =
            next - line > name.size() &&
            std::equal(name.begin(), name.end(), bytes.begin() + std::ptrdiff_t(line),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
        if (match) {
            bytes.erase(line, next - line);
            // After an erase, line stays put because the next field now starts there, and stop
            // moves back by the removed length.
            stop -= next - line;
        } else {
            line = next;
        }
    }
}

} // namespace tarrow::standin
