// Under a private X server: the overlay lets clicks outside its card through to the window below.
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/OverlayWindow.h"

#include "support/MissingTool.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class ClickCounter : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(0, 0, width(), height(), Qt::white); }
};

bool waitFor(const std::function<bool()>& pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void clickAt(int x, int y)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                       QStringLiteral("click"), QStringLiteral("1")});
}

class OverlayOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            TARROW_MISSING_TOOL() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            TARROW_MISSING_TOOL() << "needs xdotool";
        below.setFlags(Qt::Window | Qt::FramelessWindowHint);
        below.setGeometry(0, 0, 400, 300);
        below.show();
        ASSERT_TRUE(waitFor([&] { return below.isExposed(); }));
        overlay.setGeometry(0, 0, 400, 300);
        overlay.setMaskRects({QRectF(100, 0, 200, 40)});
        overlay.showWithoutFocus();
        ASSERT_TRUE(waitFor([&] { return overlay.isExposed(); }));
        settle(200);
    }

    ClickCounter below;
    CompositingWatch compositing;
    OverlayWindow overlay{compositing};
};

} // namespace

TEST_F(OverlayOnX11, ClicksOutsideTheCardReachTheWindowBelow)
{
    clickAt(50, 150);
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; })) << "a transparent part blocked the click";

    clickAt(200, 20);
    settle(300);
    EXPECT_EQ(below.presses, 1) << "the card takes its own clicks";
    EXPECT_FALSE(QGuiApplication::focusWindow() == &overlay) << "the overlay never takes the focus";

    // Folded away: the whole overlay lets clicks through.
    overlay.setMaskRects({});
    settle(200);
    clickAt(200, 20);
    EXPECT_TRUE(waitFor([&] { return below.presses == 2; }));
}

// A card that moves while nothing redraws (the mask is all that changes) takes its clicks at the
// new place at once.
TEST_F(OverlayOnX11, AMovedCardTakesClicksWhereItIsNow)
{
    overlay.setMaskRects({QRectF(100, 200, 200, 40)});
    settle(300);
    clickAt(200, 20);
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; })) << "the card's old place still took the click";
    clickAt(200, 220);
    settle(300);
    EXPECT_EQ(below.presses, 1) << "the card's new place let the click through";
}

// X keeps the input shape that was current when the window last started taking input: a window
// that grows afterwards must still take clicks on its new part.
TEST_F(OverlayOnX11, AGrownWindowTakesClicksOnItsNewPart)
{
    below.setGeometry(0, 0, 640, 480);
    overlay.setMaskRects({});
    settle(100);
    overlay.setMaskRects({QRectF(100, 0, 200, 40)});
    settle(100);
    overlay.resize(640, 300);
    overlay.setMaskRects({QRectF(500, 0, 100, 40)});
    settle(300);
    clickAt(550, 20);
    settle(300);
    EXPECT_EQ(below.presses, 0) << "the card on the grown part let the click through";
}

// Xvfb has no compositor, like some desktops: whatever the overlay does not cover must show the
// window below, also while nothing of the overlay is shown.
TEST_F(OverlayOnX11, DrawsNothingOutsideItsRectangles)
{
    overlay.setColor(Qt::transparent);
    overlay.update();
    settle(300);
    auto pixel = [](int x, int y) {
        return QColor(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(x, y));
    };
    EXPECT_EQ(pixel(50, 150), QColor(Qt::white)) << "outside the card";
    overlay.setMaskRects({});
    overlay.update();
    settle(300);
    EXPECT_EQ(pixel(200, 20), QColor(Qt::white)) << "an overlay with nothing to show paints a box";
}

namespace {
QColor pixelAt(int x, int y)
{
    return QColor(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(x, y));
}
} // namespace

// Without a compositing manager the overlay is cut to its rounded card: the corners outside the
// arcs show the window below, not black. A compositing manager that starts takes over the
// transparency (nothing of the empty overlay shows), and when it stops the rounded cut returns.
TEST_F(OverlayOnX11, RoundedCardWithoutACompositorAndTransparencyWithOne)
{
    overlay.setColor(Qt::transparent);
    overlay.setMaskRects({QRectF(100, 100, 200, 60)});
    overlay.setShapes({QVariantMap{{"x", 100}, {"y", 100}, {"width", 200}, {"height", 60}, {"radius", 12}}});
    overlay.update();
    settle(300);
    ASSERT_FALSE(compositing.isActive()) << "a bare Xvfb has no compositing manager";
    EXPECT_EQ(pixelAt(101, 101), QColor(Qt::white)) << "the card's rounded corner showed black";
    EXPECT_EQ(pixelAt(298, 158), QColor(Qt::white));
    EXPECT_EQ(pixelAt(200, 130), QColor(Qt::black)) << "inside, the empty card is drawn (black here)";

    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
        TARROW_MISSING_TOOL() << "needs xcompmgr";
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted());
    EXPECT_TRUE(waitFor([this] { return compositing.isActive(); }, 5000))
        << "the selection's new owner went unnoticed";
    EXPECT_TRUE(overlay.compositing());
    EXPECT_EQ(overlay.visibleRegion(), QRegion(100, 100, 200, 60));
    overlay.update();
    settle(500);
    EXPECT_EQ(pixelAt(200, 130), QColor(Qt::white)) << "a transparent overlay shows what lies below";
    EXPECT_EQ(pixelAt(101, 101), QColor(Qt::white));

    compositor.terminate();
    compositor.waitForFinished(3000);
    EXPECT_TRUE(waitFor([this] { return !compositing.isActive(); }, 5000));
    EXPECT_FALSE(overlay.visibleRegion().contains(QPoint(100, 100)));
    overlay.update();
    settle(300);
    EXPECT_EQ(pixelAt(101, 101), QColor(Qt::white));
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
