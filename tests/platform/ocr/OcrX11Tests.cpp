// Under a private X server: the focused window is captured as shown and its text read back.
#include "RenderedText.h"
#include "platform/ocr/OCR.h"
#include "platform/ocr/linux/X11ScreenCapture.h"

#include "support/MissingTool.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

// Paints a fixed rendered line at its own origin, so what is captured can be compared with content
// pixel for pixel.
class TextWindow : public QRasterWindow
{
public:
    // One line at width 640 gives a height of 40 + 56 = 96.
    QImage content = renderedText({QStringLiteral("Invoice for Nora Lindqvist")}, 640);

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, content); }
};

// Polls pred while processing events in 10 ms slices, so exposure and activation events are
// delivered. It returns false once ms have passed.
bool waitFor(const std::function<bool()>& pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(X11ScreenCapture, CapturesTheFocusedWindowAndItsTextIsRecognised)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) TARROW_MISSING_TOOL() << "needs an X server";
    X11ScreenCapture capture;
    ASSERT_TRUE(capture.preflightAccess());

    TextWindow window;
    // The window is sized to the content, so the captured image should have exactly that size.
    window.setGeometry(100, 80, window.content.width(), window.content.height());
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitFor([&] { return window.isExposed() && window.isActive(); }));
    // Keeps processing events for 300 ms after activation, to give the paint time to reach the
    // server before the capture.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const std::optional<QImage> image = capture.captureFocusedWindow();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), window.content.size());
    // (5,5) lies in the white margin, since text is drawn from x 24 and a baseline of 54.
    EXPECT_EQ(image->pixel(5, 5), qRgb(255, 255, 255));
    const QString text = OCR::recognizeText(*image);
    EXPECT_EQ(text, QStringLiteral("Invoice for Nora Lindqvist"));
    EXPECT_EQ(OCR::extractProperNouns(text), QStringList({"Nora Lindqvist"}));
}

TEST(X11ScreenCapture, NothingWithoutAFocusedWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) TARROW_MISSING_TOOL() << "needs an X server";
    X11ScreenCapture capture;
    EXPECT_EQ(capture.captureFocusedWindow(), std::nullopt); // the root holds the focus: no window
}

TEST(X11ScreenCapture, NoDisplayMeansNoAccess)
{
    // Nothing is expected to serve display :9999, so there is no connection.
    X11ScreenCapture capture(QByteArrayLiteral(":9999"));
    EXPECT_FALSE(capture.preflightAccess());
    EXPECT_EQ(capture.captureFocusedWindow(), std::nullopt);
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication must exist before any test runs, because the tests create windows and ask
    // for platformName().
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
