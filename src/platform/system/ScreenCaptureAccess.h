#pragma once

namespace tarrow {

// The screen-capture grant the assistant's text-on-screen feature needs.
class ScreenCaptureAccess
{
public:
    virtual ~ScreenCaptureAccess() = default;
    // Whether a capture is allowed now; shows nothing.
    virtual bool preflight() = 0;
    // Asks the system; its answer is not awaited.
    virtual void request() = 0;
};

// X11 lets any client read the screen: always granted, nothing to ask.
class X11ScreenCaptureAccess final : public ScreenCaptureAccess
{
public:
    bool preflight() override { return true; }
    void request() override {}
};

} // namespace tarrow
