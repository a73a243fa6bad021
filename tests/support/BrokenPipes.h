#pragma once

#include <csignal>

namespace tarrow::test {

// A write to a connection or pipe the other side has closed fails with EPIPE, which the test
// reports, instead of ending the whole test program with SIGPIPE. A handler rather than SIG_IGN:
// programs the tests start get the default back at exec, as they would from a desktop.
inline void reportBrokenPipesAsErrors()
{
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace tarrow::test
