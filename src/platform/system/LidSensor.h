#pragma once

namespace tarrow {

// Whether the built-in display of a notebook is closed. Never fails: no answer counts as open.
// Callable from any thread; a query may block for a short timeout.
class LidSensor
{
public:
    virtual ~LidSensor() = default;

    virtual bool isLidClosed() = 0;
};

} // namespace tarrow
