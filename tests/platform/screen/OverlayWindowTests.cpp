#include "platform/screen/CompositingWatch.h"
#include "platform/screen/OverlayShape.h"
#include "platform/screen/OverlayWindow.h"

#include <QQuickItem>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;

TEST(OverlayWindow, IsAFramelessTopmostToolWindowThatNeverTakesFocus)
{
    CompositingWatch watch;
    OverlayWindow w(watch);
    const Qt::WindowFlags f = w.flags();
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(w.color(), QColor(Qt::transparent));
    EXPECT_EQ(w.format().alphaBufferSize(), 8);
}

TEST(OverlayWindow, OnlyTheCardRectanglesTakeInput)
{
    CompositingWatch watch;
    OverlayWindow w(watch);
    w.resize(800, 400);
    // Nothing shown yet: clicks pass through everywhere.
    EXPECT_TRUE(w.flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(w.inputRegion().isEmpty());

    QSignalSpy spy(&w, &OverlayWindow::maskRectsChanged);
    w.setMaskRects({QRectF(250.5, 0, 300, 37.2), QRectF(700, 300, 80, 60)});
    EXPECT_FALSE(w.flags().testFlag(Qt::WindowTransparentForInput));
    // Fractional edges round outward so the card's antialiased border still takes clicks.
    EXPECT_EQ(w.mask(), QRegion(250, 0, 301, 38) + QRegion(700, 300, 80, 60));
    EXPECT_EQ(w.inputRegion(), w.mask());
    EXPECT_FALSE(w.mask().contains(QPoint(100, 100)));

    w.setMaskRects({QRectF(250.5, 0, 300, 37.2), QRectF(700, 300, 80, 60)});
    EXPECT_EQ(spy.count(), 1) << "an equal value is no change";

    // Not taking input: the rectangles still bound the drawing, but clicks pass everywhere.
    w.setAcceptsInput(false);
    EXPECT_TRUE(w.flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(w.inputRegion().isEmpty());
    EXPECT_EQ(w.mask(), QRegion(250, 0, 301, 38) + QRegion(700, 300, 80, 60));
    w.setAcceptsInput(true);
    EXPECT_EQ(w.inputRegion(), w.mask());
    EXPECT_FALSE(w.flags().testFlag(Qt::WindowTransparentForInput));

    // A card collapsed to nothing counts as hidden.
    w.setMaskRects({QRectF(400, 0, 0, 37)});
    EXPECT_TRUE(w.flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(w.inputRegion().isEmpty());
    w.setMaskRects({});
    EXPECT_TRUE(w.flags().testFlag(Qt::WindowTransparentForInput));
}

// Curves become rectangles per band of rows; a pixel belongs to the region when its centre lies in
// the shape, so a rounded corner loses exactly the pixels outside its arc.
TEST(OverlayShape, RoundedRectangleBecomesBandsOfPixels)
{
    const QPainterPath card = OverlayShape::pathOf(
        QVariantMap{{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}, {"radius", 8}});
    const QRegion r = OverlayShape::region({card});
    EXPECT_EQ(r.boundingRect(), QRect(10, 20, 100, 50));
    EXPECT_FALSE(r.contains(QPoint(10, 20))) << "the corner outside the arc";
    EXPECT_FALSE(r.contains(QPoint(109, 69)));
    EXPECT_TRUE(r.contains(QPoint(18, 20))) << "the top edge after the arc";
    EXPECT_TRUE(r.contains(QPoint(10, 28))) << "the side edge below the arc";
    EXPECT_TRUE(r.contains(QPoint(12, 22)));
    EXPECT_TRUE(r.contains(QPoint(60, 45)));
    // The straight middle is one band, each arc a few more.
    EXPECT_LT(r.rectCount(), 2 * 8 + 2);

    // A plain rectangle and a union with a circle beside it.
    EXPECT_EQ(OverlayShape::region({OverlayShape::pathOf(QRectF(0, 0, 4, 3))}), QRegion(0, 0, 4, 3));
    const QPainterPath button =
        OverlayShape::pathOf(QVariantMap{{"x", 0}, {"y", 0}, {"width", 18}, {"height", 18}, {"radius", 9}});
    const QRegion both = OverlayShape::region({card, button});
    EXPECT_TRUE(both.contains(QPoint(9, 9)));
    EXPECT_FALSE(both.contains(QPoint(17, 17))) << "between the round button and the card";
    EXPECT_TRUE(OverlayShape::region({}).isEmpty());
    EXPECT_TRUE(OverlayShape::pathOf(QVariant(42)).isEmpty());
}

// Without a compositing manager the window is cut to its shapes, with one to its mask rectangles;
// a manager starting or stopping switches at once. Input stays with the mask rectangles.
TEST(OverlayWindow, CutToItsShapesOnlyWithoutACompositor)
{
    CompositingWatch watch;
    OverlayWindow w(watch);
    w.resize(400, 200);
    const QRect card(20, 20, 100, 50);
    w.setMaskRects({QRectF(card)});
    w.setShapes({QVariantMap{{"x", 20}, {"y", 20}, {"width", 100}, {"height", 50}, {"radius", 8}}});
    QSignalSpy spy(&w, &OverlayWindow::compositingChanged);

    watch.setOverride(true);
    EXPECT_TRUE(w.compositing());
    EXPECT_EQ(w.visibleRegion(), QRegion(card));

    watch.setOverride(false);
    EXPECT_FALSE(w.compositing());
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(w.visibleRegion().boundingRect(), card);
    EXPECT_FALSE(w.visibleRegion().contains(card.topLeft())) << "the rounded corner is cut away";
    EXPECT_EQ(w.inputRegion(), QRegion(card));

    // An item among the shapes is followed where it is now.
    QQuickItem item(w.contentItem());
    w.setShapes({QVariant::fromValue<QObject*>(&item)});
    EXPECT_TRUE(w.visibleRegion().isEmpty()) << "an item without an outline draws nothing";

    watch.setOverride(true);
    EXPECT_EQ(w.visibleRegion(), QRegion(card));
    watch.setOverride(std::nullopt);
}
