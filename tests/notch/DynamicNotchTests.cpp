/*
 * Exercises the DynamicNotch engine through NotchFixture: two simulated screens, a virtual clock
 * and stepped animations. show, hide and toggle queue their visibility change, which settle()
 * runs. Timers such as the auto-hide after a show's duration, and the close that follows a hide
 * 800 ms later, run only when advance() moves the clock. animations.step() finishes the shape
 * animations before the input region is read. The tests cover the panel's geometry and
 * click-through, hide timing, repeated or interleaved calls, screen reconfiguration, the notch
 * frame, hover, haptics and the hosted content.
 */
#include "NotchFixture.h"

#include "platform/screen/OverlayWindow.h"

#include <QTest>

using namespace tarrow;
using namespace tarrow::test;

using NotchEngine = NotchFixture;

TEST_F(NotchEngine, ShowBuildsThePanelHiddenAtTheTopCentreThenAnimatesIn)
{
    auto& n = makeNotch();
    // A zero duration arms no auto-hide; the panel is built at once, but the notch only becomes
    // visible when the queued change runs.
    n.show(monitor(), 0);
    ASSERT_NE(n.window(), nullptr);
    EXPECT_FALSE(n.isVisible()) << "the panel first lays out its hidden state";
    // The monitor starts at x 1512 and is 1920 x 1080, so a 960 x 540 panel centred on it starts
    // at 1512 + (1920 - 960) / 2 = 1512 + 480.
    EXPECT_EQ(n.window()->geometry(), QRect(1512 + 480, 0, 960, 540)) << "half the screen, top centre";
    EXPECT_TRUE(n.window()->isVisible());
    EXPECT_TRUE(n.window()->inputRegion().isEmpty()) << "a folded pill takes no clicks";
    settle();
    EXPECT_TRUE(n.isVisible());
    // Finish the unfold so the input region reflects the full card.
    animations.step(1000);
    // Only the card takes clicks: it hangs from the top edge, centred, as tall as the notch plus
    // the shadow's margin; the rest of the panel lets clicks through.
    const QRect input = n.window()->inputRegion().boundingRect();
    EXPECT_EQ(input.top(), 0);
    // These are window coordinates: the 960-wide panel has its centre at 480, the monitor's card
    // is 182 wide and its notch 36 tall, and the extra 16 and 8 are the shadow margin.
    EXPECT_NEAR(input.center().x(), 480, 1);
    EXPECT_NEAR(input.width(), 182 + 16, 1);
    EXPECT_EQ(input.height(), 36 + 8);
    // A point 100 px down lies inside the panel but below the 44-px card, so it must not be in the
    // region.
    EXPECT_FALSE(n.window()->inputRegion().contains(QPoint(480, 100)));
    EXPECT_FALSE(n.window()->flags().testFlag(Qt::WindowTransparentForInput));

    n.hide();
    settle();
    // After the hide animation the region is empty again, and the window is also flagged to let
    // all input through.
    animations.step(1000);
    EXPECT_TRUE(n.window()->inputRegion().isEmpty());
    EXPECT_TRUE(n.window()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(NotchEngine, PointerOverTheCardIsHovering)
{
    auto& n = makeNotch();
    n.show(monitor(), 0);
    settle();
    animations.step(1000);
    QWindow* w = n.window();
    // (480, 15) lies in the card, which spans the top 44 px around x 480; (480, 200) is in the
    // panel but below the card.
    QTest::mouseMove(w, QPoint(480, 15));
    EXPECT_TRUE(n.isHovering());
    QTest::mouseMove(w, QPoint(480, 200));
    EXPECT_FALSE(n.isHovering()) << "below the card, inside the large panel";
}

TEST_F(NotchEngine, HidesAfterTheWholeSecondsOfTheDurationAndClosesThePanelLater)
{
    struct Case
    {
        double duration;
        qint64 hidesAfterMs; // 0: stays until hide()
    };
    // Only whole seconds count: 2.5 s hides after 2000 ms and 3 s after 3000 ms, while 0.9 s
    // truncates to 0, which, like 0 itself, schedules no hide.
    for (const Case c : {Case{2.5, 2000}, Case{3, 3000}, Case{0.9, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.duration);
        auto& n = makeNotch();
        n.show(laptop(), c.duration);
        settle();
        ASSERT_TRUE(n.isVisible());
        if (c.hidesAfterMs == 0) {
            // A minute of virtual time with no hide shows that no timer was armed.
            advance(60'000);
            EXPECT_TRUE(n.isVisible());
            continue;
        }
        // The hide lands exactly on its millisecond, and the panel closes exactly 800 ms after it:
        // still there at 799, gone at 800.
        advance(c.hidesAfterMs - 1);
        EXPECT_TRUE(n.isVisible());
        advance(1);
        EXPECT_FALSE(n.isVisible());
        advance(799);
        EXPECT_NE(n.window(), nullptr) << "the panel outlives the hide animation";
        advance(1);
        EXPECT_EQ(n.window(), nullptr);
    }
}

TEST_F(NotchEngine, ShowWhileVisibleOnlyReschedulesTheHideAndStaysPut)
{
    auto& n = makeNotch();
    n.show(laptop(), 3);
    settle();
    advance(1000);
    // At t = 1000 the 5-s call moves the hide from t = 3000 to t = 6000; the screen argument is
    // ignored because the notch is already shown.
    n.show(monitor(), 5); // another screen: ignored while shown
    EXPECT_EQ(n.panelScreen().name, "laptop");
    advance(4999);
    EXPECT_TRUE(n.isVisible()) << "not 2 s after the second call";
    advance(1);
    EXPECT_FALSE(n.isVisible());

    // A zero duration leaves the pending hide alone.
    n.show(laptop(), 3);
    advance(1000);
    ASSERT_TRUE(n.isVisible());
    // The 3-s show at t = 6000 armed a hide for t = 9000; this call at t = 7000 keeps it, so the
    // notch goes 2000 ms later.
    n.show(laptop(), 0);
    advance(1999);
    EXPECT_TRUE(n.isVisible());
    advance(1);
    EXPECT_FALSE(n.isVisible());
}

TEST_F(NotchEngine, ShowDuringTheCloseDelayBuildsAFreshPanelOnTheNewScreen)
{
    auto& n = makeNotch();
    n.show(laptop(), 3);
    settle();
    n.hide();
    settle();
    ASSERT_FALSE(n.isVisible());
    // Halfway through the 800 ms close delay the old panel still exists; showing now must build a
    // new one on the monitor instead of reviving the one on the laptop.
    advance(400);
    const OverlayWindow* old = n.window();
    ASSERT_NE(old, nullptr);
    n.show(monitor(), 0);
    EXPECT_EQ(n.panelScreen().name, "monitor");
    EXPECT_EQ(n.window()->geometry().left(), 1512 + 480);
    settle();
    EXPECT_TRUE(n.isVisible());
    // 10 s covers both the old close, due 400 ms later, and the old 3-s hide.
    advance(10'000);
    EXPECT_TRUE(n.isVisible()) << "neither the old close nor the old 3-s hide may end this showing";
    EXPECT_NE(n.window(), nullptr);
}

TEST_F(NotchEngine, TheLastOfShowAndHideWinsBeforeTheQueuedChangeRuns)
{
    auto& n = makeNotch();
    n.show(laptop(), 0);
    settle();
    // A quick second dictation: hide, then show again before the hide has taken effect.
    n.hide();
    // Both calls are only queued; settle() applies the last one.
    n.show(laptop(), 0);
    settle();
    advance(5000);
    EXPECT_TRUE(n.isVisible());
    EXPECT_NE(n.window(), nullptr);

    // And the other way round: shown and hidden again before the show took effect.
    n.hide();
    settle();
    // 1000 ms is past the 800 ms close, so no window is left before the show/hide pair.
    advance(1000);
    n.show(laptop(), 0);
    n.hide();
    settle();
    EXPECT_FALSE(n.isVisible());
    // Nothing became visible, so once the close delay has passed no panel remains.
    advance(800);
    EXPECT_EQ(n.window(), nullptr);
}

TEST_F(NotchEngine, HideAndToggleWhileHidden)
{
    auto& n = makeNotch();
    // hide() on a notch that was never shown builds nothing.
    n.hide();
    EXPECT_EQ(n.window(), nullptr);
    n.toggle(); // shows on the screen under the pointer
    settle();
    EXPECT_TRUE(n.isVisible());
    // The fixture's pointer at (700, 400) lies on the laptop, which spans x 0 to 1512.
    EXPECT_EQ(n.panelScreen().name, "laptop");
    n.toggle();
    settle();
    EXPECT_FALSE(n.isVisible());
    advance(800);
    EXPECT_EQ(n.window(), nullptr);

    // x 2000 is past 1512, on the monitor.
    screens.setPointerPosition({2000, 500});
    n.toggle();
    settle();
    EXPECT_EQ(n.panelScreen().name, "monitor");
    n.hide();
    settle();

    // With no screens, toggle neither shows the notch nor builds a panel.
    screens.setScreens({});
    advance(800);
    n.toggle();
    settle();
    EXPECT_FALSE(n.isVisible()) << "nothing to show on without screens";
    EXPECT_EQ(n.window(), nullptr);
}

// Unlike the pill, the hidden notch keeps a black strip of its minimum width: it must still let
// every click through, during the close delay and in a panel a reconfiguration built while idle.
TEST_F(NotchEngine, AHiddenNotchTakesNoClicks)
{
    // A notch style with explicit radii; the reconfiguration below builds an idle panel whose
    // black strip must still pass clicks.
    auto& n = makeNotch(DynamicNotchStyle::notch(15, 20));
    screens.setScreens({laptop(), monitor()});
    ASSERT_NE(n.window(), nullptr);
    animations.step(1000);
    EXPECT_TRUE(n.window()->inputRegion().isEmpty()) << "idle panel after a reconfiguration";

    n.show(laptop(), 0);
    settle();
    animations.step(1000);
    ASSERT_FALSE(n.window()->inputRegion().isEmpty());
    n.hide();
    settle();
    // 600 ms into the hide the shape has folded, but the 800 ms close has not run yet.
    animations.step(600);
    ASSERT_NE(n.window(), nullptr);
    EXPECT_TRUE(n.window()->inputRegion().isEmpty()) << "hidden, before the panel closes";
    EXPECT_TRUE(n.window()->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(NotchEngine, ScreenChangesRebuildThePanelOnTheFirstScreen)
{
    auto& n = makeNotch();
    // The panel goes to the first listed screen, the monitor, hence its 300 x 36 notch.
    screens.setScreens({monitor(), laptop()});
    ASSERT_NE(n.window(), nullptr) << "a reconfiguration builds a panel even while idle";
    EXPECT_FALSE(n.isVisible());
    EXPECT_EQ(n.notchSize(), QSizeF(300, 36));
    // hide() while not visible must arm no close, so the idle panel outlives 2 s.
    n.hide();
    advance(2000);
    EXPECT_NE(n.window(), nullptr) << "hide() while hidden starts no close";

    n.show(monitor(), 0);
    settle();
    // Dropping the monitor moves a visible notch to the remaining laptop, where it keeps showing
    // and takes the housing's 200 x 32 size and a notch style.
    screens.setScreens({laptop()});
    EXPECT_TRUE(n.isVisible());
    EXPECT_EQ(n.panelScreen().name, "laptop");
    EXPECT_EQ(n.notchSize(), QSizeF(200, 32));
    EXPECT_TRUE(n.resolvedStyle().isNotch());

    const OverlayWindow* before = n.window();
    screens.setScreens({});
    EXPECT_EQ(n.window(), before) << "no screens: the notification is skipped";
}

TEST_F(NotchEngine, NotchFrameFollowsTheHousingOrTheTopPanel)
{
    struct Case
    {
        ScreenInfo screen;
        QRectF frame;
    };
    // Each frame is centred: (1512 - 200) / 2 = 656 on the laptop, (1728 - 185) / 2 = 771.5 on the
    // tall screen, and 1512 + (1920 - 300) / 2 = 2322 on the monitor, whose 36-px top panel sets
    // the height; the 1280-wide plain screens give (1280 - 300) / 2 = 490.
    const Case cases[] = {
        {laptop(), QRectF(656, 0, 200, 32)},
        {SimScreenService::screenWithHousing("tall", QRect(0, 0, 1728, 1117), {185, 37.5}),
         QRectF(771.5, 0, 185, 37.5)},
        {monitor(), QRectF(2322, 0, 300, 36)},
        // No top panel (or an auto-hidden one) or a thin one: a minimum height instead of a notch
        // clipped to nothing or too short for its rounded corners.
        {SimScreenService::plainScreen("bare", QRect(0, 0, 1280, 800), 0),
         QRectF(490, 0, 300, DynamicNotch::minimumNotchHeight)},
        {SimScreenService::plainScreen("thin", QRect(0, 0, 1280, 800), 24),
         QRectF(490, 0, 300, DynamicNotch::minimumNotchHeight)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.name.toStdString());
        EXPECT_EQ(DynamicNotch::notchFrame(c.screen), c.frame);
    }
}

TEST_F(NotchEngine, PointerInsideNotch)
{
    auto& n = makeNotch();
    struct Case
    {
        QPointF pointer;
        bool inside;
    };
    // The laptop frame spans x 656 to 856 and y 0 to 32, the monitor's x 2322 to 2622 and y 0 to
    // 36. Left and top edges count as inside, right and bottom edges do not, and points off every
    // screen are outside.
    const Case cases[] = {
        {{756, 10}, true},   {{656, 0}, true},  {{655.9, 10}, false}, {{756, 32}, false},
        {{2472, 35}, true},  {{2322, 5}, true}, {{2621.9, 5}, true},  {{2622, 5}, false},
        {{2472, 36}, false}, {{-5, 10}, false}, {{5000, 5}, false},
    };
    for (const auto& c : cases) {
        screens.setPointerPosition(c.pointer);
        EXPECT_EQ(n.isMouseInsideNotch(), c.inside) << c.pointer.x() << "," << c.pointer.y();
    }
}

TEST_F(NotchEngine, HoverIsTrackedOnlyWhileVisibleWithHapticsOnRequest)
{
    auto& plain = makeNotch();
    // Hover reports are ignored until the notch is visible.
    plain.updateHoverStatus(true);
    EXPECT_FALSE(plain.isHovering()) << "not visible";
    plain.show(laptop(), 0);
    settle();
    plain.updateHoverStatus(true);
    EXPECT_TRUE(plain.isHovering());
    // hide() clears hover at once, while visibility waits for settle().
    plain.hide();
    EXPECT_FALSE(plain.isHovering()) << "cleared at once, before the notch animates out";
    EXPECT_EQ(haptics.count(), 0);

    auto& haptic = makeNotch(DynamicNotchStyle::automatic(), DynamicNotchHoverBehavior::HapticOnHover);
    haptic.show(laptop(), 0);
    settle();
    haptic.updateHoverStatus(true);
    // Repeating the current state does not tap again, so these four calls give two taps.
    haptic.updateHoverStatus(true);
    haptic.updateHoverStatus(false);
    haptic.updateHoverStatus(false);
    EXPECT_EQ(haptics.count(), 2) << "one tap per enter and per leave";
}

TEST_F(NotchEngine, SetContentReplacesTheHostedView)
{
    auto& n = makeNotch();
    n.show(laptop(), 0);
    settle();
    // The fixture's default content is the 120-wide box.
    auto* first = container()->property("hostedItem").value<QQuickItem*>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->implicitWidth(), 120);
    const QUuid before = n.contentID();
    // A new id with a new component swaps the hosted item for a fresh one.
    n.setContent(QUuid::createUuid(),
                 component("import QtQuick\nItem { implicitWidth: 260; implicitHeight: 20 }"));
    EXPECT_NE(n.contentID(), before);
    auto* second = container()->property("hostedItem").value<QQuickItem*>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->implicitWidth(), 260);
}

TEST_F(NotchEngine, DeclaredInQmlWithItsContent)
{
    // The QML declaration passes no services, so they are installed beforehand.
    DynamicNotch::installServices({screens, clock, haptics, engine, compositing});
    auto* declared = component("import QtQuick\nimport Tarrow.Notch\n"
                               "DynamicNotch { hoverBehavior: DynamicNotch.HapticOnHover\n"
                               "  content: Component { Text { text: 'Hello' } } }");
    std::unique_ptr<QObject> object(declared->create());
    auto* n = qobject_cast<DynamicNotch*>(object.get());
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->hoverBehavior().contains(DynamicNotchHoverBehavior::HapticOnHover));
    // show(3) without a screen picks the one under the pointer; 3 s on the virtual clock then
    // hides it.
    n->show(3);
    settle();
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->panelScreen().name, "laptop") << "the screen under the pointer";
    auto* c = n->rootView()->property("container").value<QQuickItem*>();
    auto* hosted = c->property("hostedItem").value<QQuickItem*>();
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->property("text").toString(), "Hello");
    advance(3000);
    EXPECT_FALSE(n->isVisible()) << "timers run on the engine's clock";
}
