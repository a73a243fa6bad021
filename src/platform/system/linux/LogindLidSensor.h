#pragma once

#include "platform/system/LidSensor.h"

#include <QString>

namespace tarrow {

// logind's "LidClosed" property of org.freedesktop.login1.Manager, read over the system bus (or
// the bus at busAddress) with a short timeout; false on any failure or a non-Boolean answer.
class LogindLidSensor final : public LidSensor
{
public:
    explicit LogindLidSensor(QString busAddress = {}, int timeoutMs = 300);

    bool isLidClosed() override;

private:
    QString m_busAddress;
    int m_timeoutMs;
};

} // namespace tarrow
