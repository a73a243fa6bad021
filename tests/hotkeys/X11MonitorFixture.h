#pragma once

#include "FocusedWindow.h"
#include "MonitorFixture.h"
#include "XvfbServer.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include "support/MissingTool.h"
#include <optional>

namespace tarrow::test {

// A private Xvfb with a focused window that logs the keys reaching it, the real X11 input platform
// on it, and a key monitor (started with the hotkeys a test gives) driving a FakeDictation.
class X11MonitorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) TARROW_MISSING_TOOL() << "Xvfb is not installed";
        ASSERT_TRUE(server.start());
        app.emplace(server.display());
        platform.emplace(server.display());
    }

    void startMonitor(const QList<Hotkey>& hotkeys)
    {
        monitor.emplace(
            platform->createEventTap(), [hotkeys] { return hotkeys; }, flags, clock);
        dictation.attach(*monitor);
    }

    bool xdotool(const QStringList& args) { return server.run(QStringLiteral("xdotool"), args); }

    // Torn down in reverse: the monitor's tap before the platform, the window before the server.
    XvfbServer server;
    std::optional<FocusedWindow> app;
    std::optional<X11InputPlatform> platform;
    VirtualClock clock;
    TranscriptionState flags;
    FakeDictation dictation;
    std::optional<KeyMonitor> monitor;
};

} // namespace tarrow::test
