#pragma once

#include "support/MissingTool.h"
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace tarrow::test {

// CI sets CI=true; there every tool and server the suite needs must be installed.
inline bool underCi()
{
    return qgetenv("CI") == "true";
}

} // namespace tarrow::test

// For a test that needs a tool or server the machine may lack (Xvfb, PulseAudio, the keyring…):
// skipped on a developer's machine, a failure under CI, so a green CI never hides a missing
// install step. Used like TARROW_MISSING_TOOL(): `TARROW_MISSING_TOOL() << "no pulseaudio";`
#define TARROW_MISSING_TOOL()                                                                                \
    return ::testing::internal::AssertHelper(                                                                \
               ::tarrow::test::underCi() ? ::testing::TestPartResult::kFatalFailure                          \
                                         : ::testing::TestPartResult::kSkip,                                 \
               __FILE__, __LINE__, ::tarrow::test::underCi() ? "missing under CI" : "") =                    \
               ::testing::Message()
