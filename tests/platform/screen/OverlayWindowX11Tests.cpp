// Under a private X server: the overlay lets clicks outside its card through to the window below.
#include "platform/screen/OverlayWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRasterWindow>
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
    void paintEvent(QPaintEvent*) override {}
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
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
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
    OverlayWindow overlay;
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

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
