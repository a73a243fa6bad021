#pragma once

#include "support/PrivatePulseServer.h"

namespace tarrow::ducker::test {

using tarrow::test::SoundServer;
using tarrow::test::soundServerName;
using tarrow::test::soundServerTestName;

// The ducker tests' server: one null sink, with the private runtime folder exported so the tool
// keeps its recovery records there. As on a desktop, the server remembers each program's last
// stream volume and gives it to the program's next stream (WirePlumber does so by itself).
class PrivatePulseServer : public tarrow::test::PrivatePulseServer
{
public:
    explicit PrivatePulseServer(SoundServer kind = SoundServer::PulseAudio)
        : tarrow::test::PrivatePulseServer(
              QStringLiteral("load-module module-null-sink sink_name=tarrow_test_sink\n") +
                  (kind == SoundServer::PulseAudio
                       ? QStringLiteral("load-module module-stream-restore restore_device=false\n")
                       : QString()),
              Export::ExportAll, kind)
    {
    }

    QString recordFolder() const { return path("runtime") + QStringLiteral("/tarrow-ducker"); }
};

} // namespace tarrow::ducker::test
