#include "platform/screen/OverlayWindow.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tarrow;

TEST(OverlayWindow, IsAFramelessTopmostToolWindowThatNeverTakesFocus)
{
    OverlayWindow w;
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
    OverlayWindow w;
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
