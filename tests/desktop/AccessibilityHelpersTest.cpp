// Frontmost application record, selected text, element checks, guarded reads and the
// accessibility switches, against sim element trees.
#include "desktop/AccessibilityHelpers.h"
#include "DesktopTestSupport.h"
#include "platform/foundation/Logger.h"
#include "platform/workspace/sim/SimWorkspace.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// ui pairs the simulated tree with the guard, whose timeouts run on the virtual clock. helpers
// combines ui with the simulated workspace, and log collects the messages from all of them.
class AccessibilityHelpersTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    AXGuard guard{clock};
    SimAccessibility ax{axFixture("notes.json")}; // after the guard: releases hung reads first
    SimWorkspace workspace;
    AXUIHelpers ui{ax, guard};
    AccessibilityHelpers helpers{workspace, ui};
    LogCapture log;

    // Reloads ax in place, so ui and helpers keep working against the new tree.
    void useTroubled() { ax.load(axFixture("troubled.json")); }
};

TEST_F(AccessibilityHelpersTest, FrontmostAppInfoFillsNamesAndFocusedWindowTitle)
{
    // The process has only a pid and no names, to exercise the fallbacks.
    RunningApplication nameless;
    nameless.pid = 42;
    workspace.setRunningApplications({nameless});

    // No frontmost pid is set yet.
    EXPECT_FALSE(finish(helpers.getFrontmostAppInfo()).has_value()) << "no frontmost application gives none";

    workspace.setFrontmostPid(42);
    const auto info = finish(helpers.getFrontmostAppInfo());
    ASSERT_TRUE(info.has_value());
    // A missing name and bundle id read as "Unknown". The title comes from the fixture's focused
    // window.
    EXPECT_EQ(info->appName, "Unknown");
    EXPECT_EQ(info->bundleId, "Unknown");
    EXPECT_EQ(info->pid, 42);
    EXPECT_EQ(info->windowTitle, "Shopping list");
    EXPECT_FALSE(info->appLogo.has_value());
    EXPECT_TRUE(info->additionalInfo.isEmpty());
}

TEST_F(AccessibilityHelpersTest, UnreadableWindowTitleLeavesTitleEmpty)
{
    for (qint32 pid : {43, 44, 99}) { // focused-window read fails, title is a number, unknown application
        AppInfo info;
        info.pid = pid;
        info.windowTitle = QStringLiteral("stale");
        const AppInfo out = finish(helpers.withFocusedWindowTitle(info));
        // Only pid 44 clears the title. A failed read or an unknown application returns the record
        // unchanged, including its stale title.
        if (pid == 44)
            EXPECT_FALSE(out.windowTitle.has_value()) << pid;
        else
            EXPECT_EQ(out.windowTitle, "stale") << "record given unchanged for pid " << pid;
    }
}

TEST_F(AccessibilityHelpersTest, SelectedTextOnlyFromTextElementsAndNeverEmpty)
{
    // The notes fixture has an empty selection.
    EXPECT_FALSE(finish(helpers.getSelectedText()).has_value()) << "an empty selection gives none";
    EXPECT_TRUE(log.contains("No selected text found via accessibility API"));

    Json fixture = axFixture("notes.json");
    fixture["elements"]["field"]["AXSelectedText"] = "bc";
    ax.load(fixture);
    EXPECT_EQ(finish(helpers.getSelectedText()), "bc");
    EXPECT_FALSE(log.contains("Got selected text via accessibility API: bc"))
        << "dictated text stays out of logs";

    useTroubled(); // a button has the focus
    log.clear();
    EXPECT_FALSE(finish(helpers.getSelectedText()).has_value());
    EXPECT_TRUE(log.contains("[UTILITY] Focused element is not a valid text element"));

    // An empty tree has no focused element.
    ax.load(Json::object()); // nothing focused
    EXPECT_FALSE(finish(helpers.getSelectedText()).has_value());
    EXPECT_TRUE(log.contains("[UTILITY] No focused element found"));
}

TEST_F(AccessibilityHelpersTest, ValidityCheckRejectsCorruptAndFailingElements)
{
    useTroubled();
    // The read count proves that corrupt references are rejected before any attribute is read.
    const int readsBefore = ax.readCount();
    EXPECT_FALSE(AXUIHelpers::isValidElement(ax.element("gone")));
    EXPECT_FALSE(AXUIHelpers::isValidElement(AXValue(AXOpaque{0xFEEDFACE})));
    EXPECT_EQ(ax.readCount(), readsBefore) << "a corrupt reference is never read";
    EXPECT_TRUE(log.contains("⚠️ Element failed CF object validation"));

    // A plain string value fails the type check.
    EXPECT_FALSE(AXUIHelpers::isValidElement(AXValue(QStringLiteral("text"))));
    EXPECT_TRUE(log.contains("⚠️ Element failed CFGetTypeID check"));
    EXPECT_FALSE(AXUIHelpers::isValidElement(ax.element("corrupt-role")));
    EXPECT_TRUE(log.contains("⚠️ Element role value is corrupted"));
    EXPECT_FALSE(AXUIHelpers::isValidElement(ax.element("role-fails")));
    // When the role read fails, the raw error code is logged.
    EXPECT_TRUE(log.contains("⚠️ Element failed accessibility check: -25204"));
    EXPECT_TRUE(AXUIHelpers::isValidElement(ax.element("button")));
}

TEST_F(AccessibilityHelpersTest, GuardedReadsReportFailuresAndConvertTypes)
{
    useTroubled();
    EXPECT_FALSE(finish(ui.safeGetAttribute(ax.element("empty-value"), "AXValue")).has_value());
    EXPECT_TRUE(log.contains("⚠️ AX operation failed with result: 0"));
    EXPECT_FALSE(finish(ui.safeGetAttribute(ax.element("generic-failure"), "AXValue")).has_value());
    EXPECT_TRUE(log.contains("⚠️ AX operation failed with generic failure"));

    log.clear();
    const int readsBefore = ax.readCount();
    // The invalid element costs exactly one read, the validity probe, and the attribute itself is
    // never read.
    EXPECT_FALSE(finish(ui.safeGetAttribute(ax.element("invalid"), "AXValue")).has_value());
    EXPECT_TRUE(log.contains("⚠️ Skipping getAttribute - element is invalid"));
    EXPECT_EQ(ax.readCount(), readsBefore + 1) << "only the validity probe read the element";

    log.clear();
    EXPECT_FALSE(finish(ui.safeGetElement(ax.element("empty-value"), "AXFocusedWindow")).has_value());
    EXPECT_TRUE(log.lines().isEmpty()) << "a value of another type is none without a message";

    // elementValue renders a numeric value as text. textElementRole answers only for text roles,
    // so a button gives none.
    EXPECT_EQ(finish(ui.elementValue(ax.element("numeric-value"))), "42");
    EXPECT_EQ(finish(ui.textElementRole(ax.element("button"))), std::nullopt);
    EXPECT_EQ(finish(ui.textElementRole(ax.element("numeric-value"))), "AXTextField");
}

TEST_F(AccessibilityHelpersTest, HangingReadTimesOutAndAbandonedReadsStayBounded)
{
    useTroubled();
    const AXElement slow = ax.element("slow");
    // start runs the read without waiting. waitUntil confirms the worker is blocked before virtual
    // time moves.
    auto first = start(ui.elementValue(slow));
    ASSERT_TRUE(waitUntil([&] { return ax.hangingReads() == 1; }));
    // One millisecond short of kTimeoutMs there is no result; at kTimeoutMs the result is nullopt.
    clock.advance(AXGuard::kTimeoutMs - 1);
    EXPECT_FALSE(first->has_value());
    clock.advance(1);
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(first->value(), std::nullopt) << "the late value is dropped";
    EXPECT_TRUE(log.contains("⚠️ AX operation timed out after 500ms"));

    // Every further read of the hanging element is abandoned too, until the cap stops new ones.
    for (int i = 1; i < AXGuard::kMaxAbandoned; ++i) {
        auto next = start(ui.elementValue(slow));
        ASSERT_TRUE(waitUntil([&] { return ax.hangingReads() == i + 1; }));
        clock.advance(AXGuard::kTimeoutMs);
        ASSERT_TRUE(next->has_value());
    }
    // The loop starts at 1, so together with the first read, kMaxAbandoned reads are left hanging.
    EXPECT_EQ(guard.abandonedInFlight(), AXGuard::kMaxAbandoned);
    log.clear();
    // At the cap, even a healthy element's read is refused, and no worker is started.
    auto refused = start(ui.elementValue(ax.element("button")));
    ASSERT_TRUE(waitUntil([&] { return refused->has_value(); }));
    EXPECT_EQ(refused->value(), std::nullopt);
    EXPECT_TRUE(log.contains("⚠️ AX operation skipped: earlier operations still hang"));
    EXPECT_EQ(ax.hangingReads(), AXGuard::kMaxAbandoned) << "no new worker was blocked";

    // Letting the hung reads return drains the abandoned count, and reads work again.
    ax.releaseHangs();
    ASSERT_TRUE(waitUntil([&] { return guard.abandonedInFlight() == 0; }));
    EXPECT_EQ(finish(ui.elementValue(ax.element("button"))), "OK");
}

TEST_F(AccessibilityHelpersTest, ElectronDetectionIsCaseSensitiveSubstringMatch)
{
    struct Case
    {
        const char* bundle;
        const char* name;
        bool electron;
    };
    // Matching is case sensitive: the lowercase chrome bundle fails while "Chrome.canary" matches.
    // A match in either the bundle or the name is enough.
    const Case cases[] = {
        {"com.tinyspeck.slackmacgap.slack", "Whatever", true},
        {"", "My VS Code Insiders", true},
        {"com.google.chrome", "Browser", false},
        {"com.google.Chrome.canary", "", true},
        {"org.example.editor", "Text Editor", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibilityHelpers::isElectronApp(c.bundle, c.name), c.electron)
            << c.bundle << " / " << c.name;
}

TEST_F(AccessibilityHelpersTest, AccessibilitySwitchWritesAndReportsFailures)
{
    // Without an application name, the success line carries no " for application: " suffix.
    EXPECT_TRUE(helpers.setManualAccessibility(true, 77));
    EXPECT_TRUE(log.contains("Successfully enabled accessibility tree"));
    EXPECT_FALSE(log.contains(" for application: "));
    EXPECT_TRUE(helpers.setManualAccessibility(false, 77, QStringLiteral("Slack")));
    EXPECT_TRUE(log.contains("Successfully disabled accessibility tree for application: Slack"));

    Json fixture = axFixture("notes.json");
    // Makes the app element's AXEnhancedUserInterface write fail with -25200.
    fixture["elements"]["app"]["writeErrors"] = {{"AXEnhancedUserInterface", -25200}};
    ax.load(fixture);
    // One failed write makes the result false, and the failure is logged with its error.
    EXPECT_FALSE(helpers.enableChromeAccessibility(42));
    EXPECT_TRUE(
        log.contains("Failed to set 'AXEnhancedUserInterface' for Chrome: Error AXError(rawValue: -25200)"));
    ASSERT_FALSE(ax.writes().isEmpty());
    EXPECT_EQ(ax.writes().last().attribute, "AXManualAccessibility") << "the second write still happens";
}

} // namespace
