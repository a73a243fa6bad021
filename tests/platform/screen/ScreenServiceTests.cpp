/*
 * Tests the screen services and haptic feedback. SimScreenService is scripted with screen lists
 * and a pointer position, then checked for point lookup, the pointer and main screens, and one
 * screensChanged per reconfiguration. QtScreenService is compared with what QGuiApplication
 * reports, and SimHapticFeedback counts calls made through the HapticFeedback base.
 */
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/linux/QtScreenService.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// One lookup: a point and the name of the screen expected under it, or no screen.
struct PointCase
{
    QPointF point;
    const char* expected; // nullptr: no screen
};

} // namespace

TEST(SimScreenService, StartsWithOneBuiltInScreenThatHasAHousing)
{
    SimScreenService sim;
    ASSERT_EQ(sim.screens().size(), 1);
    const ScreenInfo s = sim.screens().first();
    EXPECT_TRUE(s.hasCameraHousing);
    EXPECT_GT(s.cameraHousingSize.width(), 0);
    // The built-in sim screen's menu bar is exactly as tall as its camera housing.
    EXPECT_EQ(s.menuBarThickness(), int(s.cameraHousingSize.height()));
    ASSERT_TRUE(sim.screenWithPointer());
    EXPECT_EQ(sim.screenWithPointer()->name, s.name);
}

TEST(SimScreenService, FindsTheScreenUnderAPointWithHalfOpenEdges)
{
    SimScreenService sim;
    sim.setScreens({SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982)),
                    SimScreenService::plainScreen("monitor", QRect(1512, 0, 1920, 1080), 30)});
    // Edges are half-open. The laptop spans x from 0 up to but not including 1512, so 1511.5 is
    // laptop and 1512 is monitor. The monitor ends at 1512 + 1920 = 3432, so 3431.9 hits and 3432
    // misses. y 982 lies past the laptop's height, while y 1079.5 is still inside the monitor's
    // 1080.
    const PointCase cases[] = {
        {{0, 0}, "laptop"},          {{1511.5, 500}, "laptop"},   {{1512, 500}, "monitor"},
        {{3431.9, 1079}, "monitor"}, {{3432, 10}, nullptr},       {{100, 982}, nullptr},
        {{-1, 10}, nullptr},         {{2000, 1079.5}, "monitor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        const auto found = sim.screenAt(c.point);
        if (!c.expected) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->name, c.expected);
        }
    }
    sim.setPointerPosition({2000, 5});
    EXPECT_EQ(sim.screenWithPointer()->name, "monitor");
    EXPECT_EQ(sim.screenWithPointer()->menuBarThickness(), 30);
    // The main screen stays the laptop while the pointer is on the monitor.
    EXPECT_EQ(sim.mainScreen()->name, "laptop");
}

TEST(SimScreenService, AnnouncesEveryScriptedReconfiguration)
{
    SimScreenService sim;
    QSignalSpy spy(&sim, &ScreenService::screensChanged);
    sim.addScreen(SimScreenService::plainScreen("monitor", QRect(1512, 0, 1920, 1080)));
    sim.removeScreen(sim.mainScreen()->name);
    // One signal for the add and one for the remove.
    EXPECT_EQ(spy.count(), 2);
    ASSERT_EQ(sim.screens().size(), 1);
    EXPECT_EQ(sim.mainScreen()->name, "monitor");
    // Clearing every screen also signals, and leaves neither a main screen nor a pointer screen.
    sim.setScreens({});
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(sim.mainScreen());
    EXPECT_FALSE(sim.screenWithPointer());
}

TEST(QtScreenService, DescribesQtScreensWithoutHousingPrimaryFirst)
{
    QtScreenService qt;
    const auto list = qt.screens();
    ASSERT_EQ(list.size(), QGuiApplication::screens().size());
    ASSERT_FALSE(list.isEmpty());
    const QScreen* primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(list.first().name, primary->name());
    EXPECT_EQ(list.first().geometry, primary->geometry());
    // For Qt screens the menu bar thickness is the gap between the tops of the available geometry
    // and the full geometry.
    EXPECT_EQ(list.first().menuBarThickness(),
              primary->availableGeometry().top() - primary->geometry().top());
    for (const auto& s : list)
        EXPECT_FALSE(s.hasCameraHousing);
}

TEST(HapticFeedback, SimCountsPlainDoesNothing)
{
    SimHapticFeedback sim;
    // Calls go through the base reference; a count of two shows they reach the sim.
    HapticFeedback& performer = sim;
    performer.performAlignment();
    performer.performAlignment();
    EXPECT_EQ(sim.count(), 2);
    HapticFeedback plain;
    plain.performAlignment(); // Linux: nothing to do, nothing to fail
}
