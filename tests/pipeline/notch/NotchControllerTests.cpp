// The recording notch controller: the engine instance comes a turn after creation, the notch is
// shown on the screen under the pointer (else the first), and early or screenless calls do nothing.
#include "NotchTestSupport.h"
#include "pipeline/notch/GlobalShowToast.h"
#include "pipeline/notch/NotchController.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {
class NotchControllerTest : public ::testing::Test
{
protected:
    // Three passes of the event loop let queued main-thread work run, including work queued by
    // other queued work.
    void turn()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<NotchController> make()
    {
        return std::make_unique<NotchController>(NotchController::Dependencies{
            parts.dependencies(), engine, parts.clock, parts.haptics, parts.compositing});
    }
    static ScreenInfo laptop()
    {
        // The laptop sits at the origin and the monitor directly to its right, from x 1512, so x
        // 2000 falls on the monitor.
        return SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982));
    }
    static ScreenInfo monitor()
    {
        return SimScreenService::plainScreen("monitor", QRect(1512, 0, 1920, 1080));
    }

    NotchParts parts;
    QQmlEngine engine;
};
} // namespace

// The notch instance is null right after construction. Hide and show called before it exists leave
// it null. After one turn it exists, not yet visible, with hover behaviour 1, auto style, and the
// controller's view model as its content's viewModel.
TEST_F(NotchControllerTest, TheEngineInstanceComesAfterCreationAndEarlyCallsDoNothing)
{
    auto controller = make();
    EXPECT_EQ(controller->notch(), nullptr);
    // The view model exists at once: its handlers are installed.
    EXPECT_TRUE(bool(parts.monitor->onFunctionKeyPress));
    GlobalShowToast::hideNotch(controller.get());
    GlobalShowToast::showNotchUnderMouse(controller.get());
    EXPECT_EQ(controller->notch(), nullptr);
    turn();
    ASSERT_NE(controller->notch(), nullptr);
    EXPECT_EQ(controller->notch()->hoverBehavior().rawValue(), 1);
    EXPECT_TRUE(controller->notch()->style().isAuto());
    EXPECT_EQ(controller->notch()->contentProperties().value("viewModel").value<QObject*>(),
              &controller->viewModel());
    EXPECT_FALSE(controller->notch()->isVisible());
}

// Pointer (2000, 500) lies on the monitor. Pointer (-50, -50) lies on no screen, so the first
// listed screen, the laptop, is used. Between the two, the notch is hidden and the virtual clock
// moves 2000 ms, so the second show starts from hidden.
TEST_F(NotchControllerTest, ShowsOnTheScreenUnderThePointerElseTheFirst)
{
    parts.screens.setScreens({laptop(), monitor()});
    auto controller = make();
    turn();
    DynamicNotch* notch = controller->notch();
    ASSERT_NE(notch, nullptr);

    parts.screens.setPointerPosition({2000, 500});
    GlobalShowToast::showNotchUnderMouse(controller.get());
    turn();
    EXPECT_EQ(notch->panelScreen().name, "monitor");
    GlobalShowToast::hideNotch(controller.get());
    turn();
    parts.clock.advance(2000);
    turn();

    parts.screens.setPointerPosition({-50, -50});
    GlobalShowToast::showNotchUnderMouse(controller.get());
    turn();
    EXPECT_EQ(notch->panelScreen().name, "laptop");
}

// With no screens the notch object still exists, but showing it creates no window.
TEST_F(NotchControllerTest, WithoutScreensNothingIsShown)
{
    parts.screens.setScreens({});
    auto controller = make();
    turn();
    GlobalShowToast::showNotchUnderMouse(controller.get());
    turn();
    EXPECT_EQ(controller->notch()->window(), nullptr);
    EXPECT_FALSE(controller->notch()->isVisible());
}

// The factory runs only on the first notchController() read and its result is reused afterwards.
// The controller is parented to the engine, so the engine deletes it. An empty factory yields
// null.
TEST_F(NotchControllerTest, TheControllerIsMadeOnceOnFirstRead)
{
    int made = 0;
    NotchController* made1 = nullptr;
    GlobalShowToast notch([&] {
        ++made;
        made1 = new NotchController(
            {parts.dependencies(), engine, parts.clock, parts.haptics, parts.compositing}, &engine);
        return made1;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(notch.notchController(), made1);
    EXPECT_EQ(notch.notchController(), made1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(GlobalShowToast({}).notchController(), nullptr);
}
