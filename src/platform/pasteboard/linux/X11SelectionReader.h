#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <chrono>

namespace tarrow {

// Reads every content type of the CLIPBOARD selection on an X connection of its own, within one
// time bound for the whole read: a clipboard owner that is frozen or slow cannot hold up the
// caller (Qt's own clipboard waits up to 5 s per type, on the UI thread). Blocking; meant for a
// worker thread. Large data arrives through the INCR protocol.
class X11SelectionReader
{
public:
    enum class Outcome { read, timedOut, failed };
    struct Result
    {
        Outcome outcome = Outcome::failed;
        PasteboardContent content; // empty with no owner or no readable type
    };

    // The content as the pasteboard types of QtPasteboard name them: MIME types as they are,
    // UTF8_STRING (or STRING, converted) as text/plain when no text/plain is offered.
    static Result readClipboard(const QByteArray& displayName, std::chrono::milliseconds bound);
};

} // namespace tarrow
