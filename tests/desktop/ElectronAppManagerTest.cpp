// Switching on the accessibility tree of Chrome, Arc and Electron applications at start-up, at
// each launch and after wake.
#include "desktop/ElectronAppManager.h"
#include "DesktopTestSupport.h"
#include "platform/foundation/Logger.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

RunningApplication app(qint32 pid, std::optional<QString> name, std::optional<QString> bundle)
{
    RunningApplication a;
    a.pid = pid;
    a.localizedName = std::move(name);
    a.bundleIdentifier = std::move(bundle);
    return a;
}

class ElectronAppManagerTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    AXGuard guard{clock};
    SimAccessibility ax;
    SimWorkspace workspace;
    AXUIHelpers ui{ax, guard};
    AccessibilityHelpers helpers{workspace, ui};
    LogCapture log;

    // (pid, attribute) of every write, in order.
    QStringList writes() const
    {
        QStringList out;
        for (const auto& w : ax.writes())
            out << QStringLiteral("%1:%2").arg(w.pid).arg(w.attribute);
        return out;
    }
};

TEST_F(ElectronAppManagerTest, SwitchesOnQualifyingRunningAppsAtCreationAndAfterWake)
{
    workspace.setRunningApplications({
        app(10, QStringLiteral("Slack"), QStringLiteral("com.tinyspeck.slackmacgap")),
        app(11, QStringLiteral("TextEdit"), QStringLiteral("com.apple.TextEdit")),
        app(12, std::nullopt, std::nullopt),
        app(13, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")),
    });
    ElectronAppManager manager(workspace, helpers);
    manager.waitForIdle();
    const QStringList once{"10:AXManualAccessibility", "13:AXEnhancedUserInterface",
                           "13:AXManualAccessibility", "13:AXManualAccessibility"};
    EXPECT_EQ(writes(), once);
    EXPECT_TRUE(log.contains("Successfully enabled accessibility tree for application: Slack"));

    workspace.wake();
    manager.waitForIdle();
    EXPECT_EQ(writes(), once + once);
}

TEST_F(ElectronAppManagerTest, BrowserPairingUsesTheRunningBrowserForTheEnhancedInterface)
{
    ElectronAppManager manager(workspace, helpers);
    const QList<RunningApplication> running{
        app(20, QStringLiteral("Arc"), QStringLiteral("company.thebrowser")),
        app(21, QStringLiteral("Google Chrome"), QStringLiteral("other.id"))};
    // Arc launched as a second process: the enhanced write goes to the one in the running list.
    EXPECT_TRUE(manager.switchOn(app(22, QStringLiteral("Arc"), std::nullopt), running));
    EXPECT_EQ(writes(), QStringList({"20:AXEnhancedUserInterface", "20:AXManualAccessibility",
                                     "22:AXManualAccessibility"}));

    // A Chrome-suffixed bundle id that is not Chrome's qualifies as Electron: manual switch only.
    ax.load(Json::object());
    const qsizetype before = ax.writes().size();
    EXPECT_TRUE(
        manager.switchOn(app(23, QStringLiteral("Canary"), QStringLiteral("com.google.Chrome.canary")), {}));
    EXPECT_EQ(writes().mid(before), QStringList({"23:AXManualAccessibility"}));

    // Named Chrome, but the running list knows it under another name and id.
    EXPECT_FALSE(manager.switchOn(app(24, QStringLiteral("Google Chrome"), QStringLiteral("x")),
                                  {app(24, QStringLiteral("Chromium"), QStringLiteral("y"))}));
    EXPECT_TRUE(log.contains("Chrome is not running"));
    EXPECT_EQ(writes().size(), before + 1);
}

TEST_F(ElectronAppManagerTest, LaunchNotificationsSwitchOnTheNamedAppOnly)
{
    ElectronAppManager manager(workspace, helpers);
    Q_EMIT workspace.didLaunchApplication({});
    Q_EMIT workspace.didLaunchApplication(
        {{Workspace::applicationKey, QStringLiteral("not an application")}});
    workspace.launch(app(30, QStringLiteral("Obsidian"), QStringLiteral("md.obsidian")));
    manager.waitForIdle();
    EXPECT_EQ(writes(), QStringList({"30:AXManualAccessibility"}));
}

} // namespace
