#pragma once

#include <QImage>
#include <optional>

namespace tarrow {

// Takes a picture of what the user is looking at. Both calls may come from any worker thread and
// block; implementations are thread-safe.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;
    // Whether capturing is allowed now. Only asks, never requests access.
    virtual bool preflightAccess() const = 0;
    // The visible content of the window holding the keyboard focus, as on screen; nothing when
    // there is no such window or no picture can be made.
    virtual std::optional<QImage> captureFocusedWindow() = 0;
};

} // namespace tarrow
