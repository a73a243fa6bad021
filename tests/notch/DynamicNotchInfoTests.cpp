/*
 * Exercises DynamicNotchInfo, a notch message with an optional icon, a title and a description, on
 * the simulated screens, clock and animations of NotchFixture. Each test builds a message with
 * makeInfo, shows it on a screen and settles. It then reaches the QML view through the root's
 * "container" and that item's "hostedItem", and finds parts by object name. Later calls such as
 * setIcon or setTextColor are checked against the live view. Two tests need no fixture: one checks
 * icon equality, and one renders a ProgressRing in its own window and samples its pixels.
 */
#include "NotchFixture.h"

#include "overlay/notch/DynamicNotchInfo.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class NotchInfo : public NotchFixture
{
protected:
    // Each message gets a fresh UUID, plain hover behaviour and the automatic style. It shares the
    // fixture's services, so settle, advance and animations drive it.
    std::unique_ptr<DynamicNotchInfo> makeInfo(std::optional<DynamicNotchInfoIcon> icon, const QString& title,
                                               const QString& description = {})
    {
        return std::make_unique<DynamicNotchInfo>(
            QUuid::createUuid(), std::move(icon), title, description, DynamicNotchHoverBehavior::PlainHover,
            DynamicNotchStyle::automatic(), NotchServices{screens, clock, haptics, engine, compositing});
    }
    // Returns nullptr when the root view or its container is missing, which is why tests assert
    // the result before using it.
    static QQuickItem* hosted(const DynamicNotchInfo& info)
    {
        QQuickItem* root = info.notch().rootView();
        if (!root) return nullptr;
        auto* c = root->property("container").value<QQuickItem*>();
        return c ? c->property("hostedItem").value<QQuickItem*>() : nullptr;
    }
    static QQuickItem* child(QQuickItem* view, const char* name)
    {
        return view ? view->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace

// With a 48-tall panel the row is a full 40. With no icon or description, only the title is
// visible. Shown with 2, the notch is no longer visible after the fixture's clock advances by
// 2000.
TEST_F(NotchInfo, ShowsTitleOnlyInARowFortyTall)
{
    auto info = makeInfo(std::nullopt, "Saved");
    screens.setScreens({SimScreenService::plainScreen("tall panel", QRect(0, 0, 1920, 1080), 48)});
    info->show(screens.screens().first(), 2);
    settle();
    QQuickItem* view = hosted(*info);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child(view, "infoRow")->height(), 40);
    EXPECT_FALSE(child(view, "infoIcon")->isVisible());
    EXPECT_FALSE(child(view, "infoDescription")->isVisible());
    EXPECT_EQ(child(view, "infoTitle")->property("text").toString(), "Saved");
    advance(2000);
    EXPECT_FALSE(info->notch().isVisible());
}

// The message's row is 40 tall, but never taller than the notch it is shown in less a clear margin
// above and below: under a thin top panel (or none, which gives the 32-tall least notch) the row and
// its square icon shrink, so the progress ring and the description's descenders stay off the
// notch's bottom edge instead of being cut by it or touching it.
TEST_F(NotchInfo, RowAndIconFitInAThinNotchWithAMargin)
{
    const struct
    {
        int panel;
        double notchHeight;
    } cases[] = {{0, 32}, {24, 32}, {36, 36}, {40, 40}, {56, 56}};
    const double margin = 3;
    NotchProgress progress;
    progress.setValue(0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        screens.setScreens({SimScreenService::plainScreen("monitor", QRect(0, 0, 1920, 1080), c.panel)});
        auto info = makeInfo(DynamicNotchInfoIcon::fromProgress(&progress), "Uploading", "Half way there");
        info->show(screens.screens().first(), 0);
        settle();
        // The animations are stepped to their end so sizes are measured at rest.
        animations.step(1500);
        ASSERT_EQ(info->notch().notchSize().height(), c.notchHeight);
        QQuickItem* view = hosted(*info);
        ASSERT_NE(view, nullptr);
        // The row is the smaller of 40 and the notch less both margins. For a 32 notch that is 32
        // − 6 = 26, for 36 it is 30, for 40 it is 34, and for 56 the 40 cap applies.
        const double row = std::min(40.0, c.notchHeight - 2 * margin);
        QQuickItem* ring = child(view, "progressRing");
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->width(), row);
        EXPECT_EQ(ring->height(), row);
        // Inside the card, which shows only the notch's height, with the margin below.
        QQuickItem* container = info->notch().rootView()->property("container").value<QQuickItem*>();
        const QRectF card = container->property("cardRect").toRectF();
        // The ring is mapped into the container's coordinates so it can be compared with cardRect.
        // The 0.01 tolerance absorbs floating-point rounding.
        const QRectF ringRect = ring->mapRectToItem(container, QRectF(0, 0, ring->width(), ring->height()));
        EXPECT_GE(ringRect.top(), card.top() + margin - 0.01);
        EXPECT_LE(ringRect.bottom(), card.top() + c.notchHeight - margin + 0.01);
        QQuickItem* text = child(view, "infoText");
        const QRectF textRect = text->mapRectToItem(container, QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(textRect.top(), card.top() + 1) << "title and description fit too";
        EXPECT_LE(textRect.bottom(), card.top() + c.notchHeight - 1) << "descenders clear the edge";
        // The message is destroyed and settled before the next case, so each screen size starts
        // with a new notch.
        info.reset();
        settle();
    }
}

// Without colours, the symbol URL carries ffffff and the title is white. The description always
// uses the text colour at half alpha. setTextColor updates the view already shown, while setIcon
// replaces the view, so hosted is looked up again.
TEST_F(NotchInfo, IconsAndTextTakeTheirColoursOrWhite)
{
    auto info = makeInfo(DynamicNotchInfoIcon::fromSystemImage("mic.fill"), "Listening", "Speak now");
    info->show(laptop(), 0);
    settle();
    QQuickItem* view = hosted(*info);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child(view, "symbol")->property("source").toUrl(), QUrl("image://notchsymbol/ffffff/mic.fill"));
    EXPECT_EQ(child(view, "infoTitle")->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_NEAR(child(view, "infoDescription")->property("color").value<QColor>().alphaF(), 0.5, 0.01);

    info->setTextColor(QColor("#ffd60a"));
    EXPECT_EQ(child(view, "infoTitle")->property("color").value<QColor>(), QColor("#ffd60a"));
    const QColor description = child(view, "infoDescription")->property("color").value<QColor>();
    EXPECT_EQ(description.rgb(), QColor("#ffd60a").rgb());
    EXPECT_NEAR(description.alphaF(), 0.5, 0.01);

    info->setIcon(DynamicNotchInfoIcon::fromSystemImage("xmark.circle.fill", QColor("#ff453a")));
    EXPECT_EQ(child(hosted(*info), "symbol")->property("source").toUrl(),
              QUrl("image://notchsymbol/ff453a/xmark.circle.fill"));
}

// Even an equal icon produces a new contentID and a new hosted view. The later setTitle must
// therefore reach that new view.
TEST_F(NotchInfo, AssigningAnIconReplacesTheMessageEvenWhenEqual)
{
    const auto icon = DynamicNotchInfoIcon::fromSystemImage("checkmark");
    auto info = makeInfo(icon, "Done");
    info->show(laptop(), 0);
    settle();
    QQuickItem* first = hosted(*info);
    const QUuid before = info->notch().contentID();
    info->setIcon(icon);
    EXPECT_NE(info->notch().contentID(), before);
    EXPECT_NE(hosted(*info), first);
    info->setTitle("Still done");
    EXPECT_EQ(child(hosted(*info), "infoTitle")->property("text").toString(), "Still done");
}

// Icons compare by source and colour, and an absent colour differs from white. Progress icons
// compare their current values and ignore overlays. NaN never equals anything, not even itself.
// Views are compared by identity, so two fromView calls differ while one icon equals itself. An
// image and a system image with the same name differ. Values are read at comparison time, so
// changing one to 0.75 makes them unequal.
TEST(DynamicNotchInfoIcon, Equality)
{
    using I = DynamicNotchInfoIcon;
    NotchProgress half, alsoHalf, nan;
    half.setValue(0.5);
    alsoHalf.setValue(0.5);
    nan.setValue(qQNaN());
    QQmlEngine engine;
    QQmlComponent view(&engine);
    view.setData("import QtQuick\nItem {}", QUrl());

    EXPECT_TRUE(I::fromImage(QUrl("qrc:/a.png")) == I::fromImage(QUrl("qrc:/a.png")));
    EXPECT_TRUE(I::fromSystemImage("mic.fill") == I::fromSystemImage("mic.fill"));
    EXPECT_FALSE(I::fromSystemImage("mic.fill") == I::fromSystemImage("mic.fill", QColor(Qt::white)))
        << "an absent colour never equals a present one";
    EXPECT_TRUE(I::fromProgress(&half, {}, &view) == I::fromProgress(&alsoHalf))
        << "overlays are not compared";
    EXPECT_FALSE(I::fromProgress(&nan) == I::fromProgress(&nan));
    EXPECT_FALSE(I::fromView(&view) == I::fromView(&view)) << "each custom icon is new";
    const I custom = I::fromView(&view);
    EXPECT_TRUE(custom == custom);
    EXPECT_FALSE(I::fromImage(QUrl("qrc:/mic.fill")) == I::fromSystemImage("mic.fill"));
    alsoHalf.setValue(0.75);
    EXPECT_FALSE(I::fromProgress(&half) == I::fromProgress(&alsoHalf)) << "read live";
}

// The ring's target follows each setValue without any further call, and a value of 3 is clamped to
// 1.
TEST_F(NotchInfo, ProgressRingReadsTheValueLive)
{
    NotchProgress progress;
    progress.setValue(0.5);
    auto info = makeInfo(DynamicNotchInfoIcon::fromProgress(&progress, QColor("#0a84ff")), "Uploading");
    info->show(monitor(), 0);
    settle();
    auto* ring = child(hosted(*info), "infoIcon")->findChild<QQuickItem*>("progressRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->property("target").toDouble(), 0.5);
    progress.setValue(0.8);
    EXPECT_EQ(ring->property("target").toDouble(), 0.8);
    progress.setValue(3);
    EXPECT_EQ(ring->property("target").toDouble(), 1) << "a full circle at most";
}

// The ring's stroke is centred on a circle inset by half its thickness, so it reaches the edge of
// the ring's frame: nothing of it may be cut off by the drawing area.
TEST(ProgressRingDrawing, TheWholeStrokeIsDrawn)
{
    // A 40-square frame with a stroke 6 thick is centred on a circle of radius 20 − 3 = 17, so the
    // stroke spans 14 to 20 from the centre, out to the frame's edges. Stepping the animations by
    // 1200 lets the ring reach its full value. Pixels one inside the left, right and top edges
    // must then be lighter than grey 100 against the black background.
    SteppedAnimations animations;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tarrow.Notch\n"
                      "Rectangle { width: 40; height: 40; color: 'black'\n"
                      "  ProgressRing { anchors.fill: parent; thickness: 6; color: 'white'\n"
                      "    progress: NotchProgress { value: 1 } } }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* root = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(40, 40);
    // The loaded root has no window of its own, so it is parented into the window's content item
    // before the window is shown and grabbed.
    root->setParentItem(window.contentItem());
    window.show();
    animations.step(1200);
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    // Left, right and top edges of the full circle, one pixel inside the frame.
    for (const QPoint p : {QPoint(1, 20), QPoint(38, 20), QPoint(20, 1)})
        EXPECT_GT(qGray(image.pixel(p)), 100) << p.x() << "," << p.y();
}
