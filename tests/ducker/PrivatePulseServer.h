#pragma once

#include "support/PrivatePulseServer.h"

namespace tarrow::ducker::test {

// The ducker tests' server: one null sink, with the private runtime folder exported so the tool
// keeps its recovery records there.
class PrivatePulseServer : public tarrow::test::PrivatePulseServer
{
public:
    PrivatePulseServer()
        : tarrow::test::PrivatePulseServer(
              QStringLiteral("load-module module-null-sink sink_name=tarrow_test_sink\n"), Export::ExportAll)
    {
    }

    QString recordFolder() const { return path("runtime") + QStringLiteral("/tarrow-ducker"); }
};

} // namespace tarrow::ducker::test
