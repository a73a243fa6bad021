#include "NotchFixture.h"

#include "overlay/notch/NotchPath.h"
#include "platform/screen/OverlayWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cmath>

using namespace tarrow;
using namespace tarrow::test;

using NotchViews = NotchFixture;

namespace {

bool isNotchView(const QQuickItem* c)
{
    return QString(c->metaObject()->className()).startsWith("NotchView");
}

} // namespace

// The per-state values of both containers for the 120 x 24 content: radii, margins, padding,
// the minimum width of the notch and the width of the mask the black shape is drawn in.
TEST_F(NotchViews, PerStateValuesOfBothContainers)
{
    struct Case
    {
        const char* name;
        DynamicNotchStyle style;
        bool onLaptop;
        bool notchView;
        bool visible;
        double top, bottom, heightFactor, padding, minimumWidth, maskWidth;
    };
    const auto autoStyle = DynamicNotchStyle::automatic();
    const auto custom = DynamicNotchStyle::notch(10, 25);
    const Case cases[] = {
        // NotchView: housing 200 wide; content + 2 x margin + 2 x padding, never below the minimum.
        {"auto notch hidden", autoStyle, true, true, false, 6, 14, 1, 6, 212, 212},
        {"auto notch shown", autoStyle, true, true, true, 15, 20, 1, 15, 230, 230},
        {"custom notch hidden", custom, true, true, false, 6, 14, 1, 6, 212, 212},
        {"custom notch shown", custom, true, true, true, 10, 25, 1, 10, 220, 220},
        // On a screen without housing the configured notch style still draws a notch.
        {"custom on monitor", custom, false, true, true, 10, 25, 1, 10, 320, 320},
        // NotchlessView: the mask is as wide as the content with margins and padding.
        {"pill hidden", autoStyle, false, false, false, -2, 14, 0, -2, 0, 120 + 28 - 4},
        {"pill shown", autoStyle, false, false, true, 11, 20, 1, 11, 0, 120 + 40 + 22},
        {"floating on laptop", DynamicNotchStyle::floating(), true, false, true, 11, 20, 1, 11, 0, 182},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& n = makeNotch(c.style);
        n.show(c.onLaptop ? laptop() : monitor(), 0);
        if (c.visible) settle();
        ASSERT_NE(container(), nullptr);
        EXPECT_EQ(isNotchView(container()), c.notchView);
        EXPECT_EQ(prop("maskTopRadius"), c.top);
        EXPECT_EQ(prop("maskBottomRadius"), c.bottom);
        EXPECT_EQ(prop("margin"), c.bottom);
        EXPECT_EQ(prop("maskHeightFactor"), c.heightFactor);
        EXPECT_EQ(prop("horizontalPadding"), c.padding);
        EXPECT_EQ(prop("minimumWidth"), c.minimumWidth);
        EXPECT_EQ(prop("maskWidth"), c.maskWidth);
        EXPECT_EQ(prop("contentOpacity"), c.visible ? 1 : 0);
        EXPECT_EQ(prop("contentScale"), c.visible ? 1 : 0.8);
        EXPECT_EQ(prop("contentBlur"), c.visible ? 0 : 10);
    }
}

TEST_F(NotchViews, WideContentWidensTheNotchAndTheWidthHistoryKeepsTheLastTen)
{
    auto& n = makeNotch(DynamicNotchStyle::notch());
    n.setContent(QUuid::createUuid(),
                 component("import QtQuick\nItem { implicitWidth: 300; implicitHeight: 20 }"));
    n.show(laptop(), 0);
    settle();
    EXPECT_EQ(prop("maskWidth"), 300 + 40 + 30);

    QQuickItem* c = container();
    const auto report = [&](double w) { QMetaObject::invokeMethod(c, "widthReported", Q_ARG(double, w)); };
    const int before = c->property("widthHistory").toList().size();
    report(370); // the width it already has
    EXPECT_EQ(c->property("widthHistory").toList().size(), before);
    for (int i = 1; i <= 11; ++i)
        report(400 + i);
    const QVariantList history = c->property("widthHistory").toList();
    ASSERT_EQ(history.size(), 10);
    EXPECT_EQ(history.first().toDouble(), 402);
    EXPECT_EQ(history.last().toDouble(), 411);
    EXPECT_EQ(prop("maskWidth"), 411);
}

TEST_F(NotchViews, ShadowFollowsVisibilityHoverAndBehaviour)
{
    struct Case
    {
        DynamicNotchHoverBehavior behaviour;
        bool hovering;
        double radius;
        double opacity;
    };
    const Case cases[] = {
        {DynamicNotchHoverBehavior::PlainHover, false, 1, 0.8},
        {DynamicNotchHoverBehavior::PlainHover, true, 1, 0.8},
        {DynamicNotchHoverBehavior::StrongShadowOnHover, false, 1, 0.8},
        {DynamicNotchHoverBehavior::StrongShadowOnHover, true, 5, 1.0},
    };
    for (const auto& c : cases) {
        auto& n = makeNotch(DynamicNotchStyle::automatic(), c.behaviour);
        n.show(laptop(), 0);
        QQuickItem* root = n.rootView();
        EXPECT_EQ(root->property("shadowRadius").toDouble(), 0) << "hidden";
        settle();
        n.updateHoverStatus(c.hovering);
        EXPECT_EQ(root->property("shadowRadius").toDouble(), c.radius);
        EXPECT_DOUBLE_EQ(root->property("shadowOpacity").toDouble(), c.opacity);
    }
}

TEST_F(NotchViews, HostedViewsReadThePanelsResolvedStyle)
{
    auto* probe =
        component("import QtQuick\nimport Tarrow.Notch\n"
                  "Item { property dynamicNotchStyle notchStyle; implicitWidth: 10; implicitHeight: 10 }");
    auto& n = makeNotch();
    n.setContent(QUuid::createUuid(), probe);
    n.show(monitor(), 0);
    auto* hosted = container()->property("hostedItem").value<QQuickItem*>();
    ASSERT_NE(hosted, nullptr);
    EXPECT_TRUE(hosted->property("notchStyle").value<DynamicNotchStyle>() == DynamicNotchStyle::floating());

    std::unique_ptr<QObject> outside(probe->create());
    EXPECT_TRUE(outside->property("notchStyle").value<DynamicNotchStyle>().isAuto()) << "outside any panel";
}

// A hosted view that sets its own size (and has no implicit one) keeps it in the blur container,
// so what it centres sits in the middle of the pill; the container used to stretch it to its
// implicit size, nothing, and its content hung from the top edge.
TEST_F(NotchViews, HostedViewKeepsItsExplicitSize)
{
    auto* fixed =
        component("import QtQuick\nItem { width: 150; height: 36\n"
                  "  Rectangle { objectName: 'dot'; width: 10; height: 10; anchors.centerIn: parent } }");
    auto& n = makeNotch();
    n.setContent(QUuid::createUuid(), fixed);
    n.show(monitor(), 0);
    settle();
    animations.step(1000);
    ASSERT_EQ(n.notchSize().height(), 36);
    auto* hosted = container()->property("hostedItem").value<QQuickItem*>();
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->size(), QSizeF(150, 36));
    EXPECT_EQ(prop("maskWidth"), 150 + 40 + 22) << "the width counts the view's own";
    auto* dot = hosted->findChild<QQuickItem*>("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_DOUBLE_EQ(dot->mapToItem(container(), QPointF(5, 5)).y(), 18) << "centred in the 36-tall pill";
}

// Preparing the engine compiles the panel's view ahead of time and renders it once on a window
// nobody sees, which then goes; the first show compiles nothing more.
TEST_F(NotchViews, PreparingCompilesThePanelViewOnceAheadOfTheFirstShow)
{
    const int before = DynamicNotch::rootViewCompilations();
    const auto overlays = [] {
        int n = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            n += qobject_cast<OverlayWindow*>(w) != nullptr;
        return n;
    };
    const int others = overlays(); // panels earlier tests have not released yet
    DynamicNotch::prepare(engine, compositing);
    DynamicNotch::prepare(engine, compositing);
    EXPECT_EQ(DynamicNotch::rootViewCompilations(), before + 1);
    QElapsedTimer t;
    t.start();
    while (!DynamicNotch::isPrepared(engine) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(DynamicNotch::isPrepared(engine));
    EXPECT_LE(overlays(), others) << "the prepared window stayed";

    auto& n = makeNotch();
    n.show(monitor(), 0);
    EXPECT_NE(n.rootView(), nullptr);
    EXPECT_EQ(DynamicNotch::rootViewCompilations(), before + 1) << "the first show compiled the view again";
}

// The notch's own panel is built before the first show and kept after a hide: a show then maps an
// existing window with its view instead of building both while the user waits.
TEST_F(NotchViews, PreparedPanelIsTheOneTheFirstShowMapsAndItIsKeptAfterTheHide)
{
    screens.setScreens({monitor()});
    auto& n = makeNotch();
    n.preparePanel();
    QElapsedTimer t;
    t.start();
    while (!n.hasSparePanel() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(n.hasSparePanel());
    EXPECT_EQ(n.window(), nullptr) << "nothing shows before the first show";
    QPointer<QWindow> spare; // null once deleted: a new window may take the same address
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->title() == QLatin1String("Notch") && w->geometry() == QRect(1512 + 480, 0, 960, 540))
            spare = w;
    ASSERT_FALSE(spare.isNull()) << "built where it will show";
    t.restart();
    while (spare->isVisible() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(spare->isVisible()) << "unmapped once rendered";

    n.show(monitor(), 0);
    ASSERT_FALSE(spare.isNull());
    EXPECT_EQ(n.window(), spare.data());
    EXPECT_FALSE(n.hasSparePanel());
    EXPECT_EQ(n.window()->geometry(), QRect(1512 + 480, 0, 960, 540));
    EXPECT_TRUE(n.window()->isVisible());
    settle();
    animations.step(1000);
    EXPECT_FALSE(n.window()->inputRegion().isEmpty()) << "the kept view follows the notch";
    QQuickItem* view = n.rootView();

    n.hide();
    settle();
    advance(DynamicNotch::maxAnimationDurationMs);
    EXPECT_EQ(n.window(), nullptr) << "closed after the hide animation";
    EXPECT_TRUE(n.hasSparePanel());
    EXPECT_FALSE(spare->isVisible());

    n.show(monitor(), 0);
    EXPECT_EQ(n.window(), spare.data());
    EXPECT_EQ(n.rootView(), view);
    settle();
    EXPECT_TRUE(n.isVisible());

    // A screen whose style differs (a camera housing) needs a view of its own.
    n.hide();
    settle();
    advance(DynamicNotch::maxAnimationDurationMs);
    n.show(laptop(), 0);
    EXPECT_NE(n.rootView(), view);
    EXPECT_TRUE(n.resolvedStyle().isNotch());
}

TEST(NotchPath, OutlinesOfNotchAndPill)
{
    const QRectF r(10, 0, 200, 40);
    // Flat radii give the plain rectangle.
    for (const auto& p : {NotchPath::notch(r, 15, 20, 0), NotchPath::notch(r, 0, 0, 1)}) {
        EXPECT_EQ(p.boundingRect(), r);
        EXPECT_TRUE(p.contains(QPointF(11, 39)));
    }
    const QPainterPath notch = NotchPath::notch(r, 15, 20, 1);
    EXPECT_EQ(notch.boundingRect(), r) << "the top edge spans the full width";
    EXPECT_TRUE(notch.contains(QPointF(110, 20)));
    EXPECT_FALSE(notch.contains(QPointF(13, 30))) << "the sides stand the top radius inside";
    EXPECT_FALSE(notch.contains(QPointF(27, 38))) << "rounded bottom corner";
    EXPECT_TRUE(notch.contains(QPointF(20, 1))) << "the flare meets the top edge";
    // Half the radii with heightFactor 0.5.
    EXPECT_TRUE(NotchPath::notch(r, 15, 20, 0.5).contains(QPointF(19, 30)));

    const QPainterPath pill = NotchPath::pill(r, 11, 20, 1, 0.5);
    EXPECT_EQ(pill.boundingRect(), QRectF(60, 0, 100, 40)) << "half as wide, centred";
    // Folded up with the hidden radii: nothing below the top edge.
    const QPainterPath folded = NotchPath::pill(r, -2, 14, 0, 1);
    EXPECT_LE(folded.boundingRect().bottom(), 0);
    EXPECT_FALSE(folded.contains(QPointF(110, 1)));
}

TEST(DynamicNotchStyle, EqualityAndResolution)
{
    using S = DynamicNotchStyle;
    EXPECT_TRUE(S::notch(15, 20) == S::notch());
    EXPECT_FALSE(S::notch(15, 20) == S::notch(15, 21));
    EXPECT_FALSE(S::floating(20) == S::notch(20, 20));
    EXPECT_TRUE(S::automatic() == S::automatic());
    EXPECT_FALSE(S::floating(qQNaN()) == S::floating(qQNaN()));
    EXPECT_TRUE(S::automatic().resolved(true) == S::notch(15, 20));
    EXPECT_TRUE(S::automatic().resolved(false) == S::floating(20));
    EXPECT_TRUE(S::floating(8).resolved(true) == S::floating(8));
    EXPECT_TRUE(S::notch(4, 5).resolved(false) == S::notch(4, 5));
}

TEST(DynamicNotchHoverBehavior, OptionSet)
{
    using H = DynamicNotchHoverBehavior;
    const H both{H::HapticOnHover, H::StrongShadowOnHover};
    EXPECT_EQ(both.rawValue(), 6);
    EXPECT_TRUE(both.contains(H::HapticOnHover));
    EXPECT_FALSE(both.contains(H::PlainHover));
    EXPECT_TRUE(H(H::HapticOnHover).isSubset(both));
    EXPECT_TRUE(both.isSuperset(H::StrongShadowOnHover));
    EXPECT_TRUE(both.isDisjoint(H::PlainHover));
    EXPECT_EQ((both ^ H{H::HapticOnHover, H::PlainHover}).rawValue(), 5);
    EXPECT_EQ((both - H::HapticOnHover).rawValue(), 4);
    EXPECT_TRUE(H().isEmpty());
    H h;
    h.insert(H::PlainHover);
    h.remove(H::PlainHover);
    EXPECT_TRUE(h.isEmpty());
}

TEST_F(NotchViews, ShapeAndContentAnimateBetweenTheStates)
{
    auto& n = makeNotch();
    n.show(monitor(), 0);
    settle();
    animations.step(160);
    const double midway = prop("animatedHeightFactor");
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    EXPECT_LT(prop("animatedOpacity"), 1) << "the content follows a little later";
    animations.step(1000);
    EXPECT_EQ(prop("animatedHeightFactor"), 1);
    EXPECT_EQ(prop("animatedWidth"), 182);
    EXPECT_EQ(prop("animatedTop"), 11);
    EXPECT_EQ(prop("animatedOpacity"), 1);
    EXPECT_EQ(prop("animatedBlur"), 0);

    n.hide();
    settle();
    animations.step(1000);
    EXPECT_EQ(prop("animatedHeightFactor"), 0);
    EXPECT_EQ(prop("animatedTop"), -2);
    EXPECT_EQ(prop("animatedScale"), 0.8);
}
