#pragma once

#include "support/PrivatePulseServer.h"

namespace tarrow::test {

// The audio tests' server: a null sink "quiet" (whose monitor must not count as an input) and a
// 440 Hz sine source "tone" as the default input. Started on construction.
class TonePulseServer : public PrivatePulseServer
{
public:
    TonePulseServer()
        : PrivatePulseServer(
              QStringLiteral("load-module module-null-sink sink_name=quiet\n"
                             "load-module module-sine-source source_name=tone rate=48000 frequency=440\n"
                             "set-default-source tone\n"))
    {
        start();
    }
};

} // namespace tarrow::test
