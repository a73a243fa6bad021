#pragma once

#include "platform/system/LidSensor.h"

#include <atomic>

namespace tarrow {

// A lid that tests open and close.
class SimLidSensor final : public LidSensor
{
public:
    bool isLidClosed() override { return m_closed.load(); }
    void setClosed(bool closed) { m_closed.store(closed); }

private:
    std::atomic<bool> m_closed{false};
};

} // namespace tarrow
