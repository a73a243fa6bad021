#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tarrow {

// Which backend the platform layer uses: "sim" (deterministic, for tests and headless runs) or
// "linux" (the real desktop). TARROW_PLATFORM picks; a desktop session defaults to linux.
enum class PlatformKind { Sim, Linux };

inline PlatformKind platformKind()
{
    const QByteArray env = qgetenv("TARROW_PLATFORM");
    if (env == "sim") return PlatformKind::Sim;
    if (env == "linux") return PlatformKind::Linux;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
               ? PlatformKind::Linux
               : PlatformKind::Sim;
}

} // namespace tarrow
