// Renders the notch and the pill with sample content on simulated screens and writes PNGs, each
// composited over a desktop-like backdrop, into the folder given as the first argument (a fresh
// temporary folder otherwise, removed afterwards unless TARROW_KEEP_SCREENSHOTS is set). Fails when a picture
// is missing or shows no notch.
#include "overlay/notch/DynamicNotch.h"
#include "overlay/notch/DynamicNotchInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/OverlayWindow.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <cstdio>

using namespace tarrow;

namespace {

// Recording content: a red dot with a time on the left and seven level bars on the right, 200 px
// apart, 372 wide in all (200 + 2 x 86). Each bar is 4 + 14 x level tall, 4 to 18 px, and centred
// in its 18-px row.
const QByteArray kRecordingContent = R"(
import QtQuick
Item {
    id: root
    property var notchStyle
    readonly property real gap: 200
    implicitWidth: gap + 2 * 86
    implicitHeight: 32
    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        Rectangle { width: 9; height: 9; radius: 4.5; color: "#ff453a"; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "0:07"; color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold }
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        height: 18
        Repeater {
            model: [0.35, 0.7, 1.0, 0.55, 0.8, 0.4, 0.65]
            Rectangle {
                required property var modelData
                width: 3; radius: 1.5; color: "white"
                height: 4 + 14 * modelData
                y: (18 - height) / 2
            }
        }
    }
}
)";

// Pill content: a dot, a label and eight level bars in one row, with the bars sized by the same 4
// + 14 x level rule.
const QByteArray kPillContent = R"(
import QtQuick
Row {
    property var notchStyle
    spacing: 9
    height: 32
    Rectangle { width: 9; height: 9; radius: 4.5; color: "#ff453a"; anchors.verticalCenter: parent.verticalCenter }
    Text { text: "Listening"; color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
    Row {
        spacing: 3
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: [0.3, 0.6, 1.0, 0.7, 0.45, 0.85, 0.5, 0.25]
            Rectangle {
                required property var modelData
                width: 3; radius: 1.5; color: "white"
                height: 4 + 14 * modelData
                y: (18 - height) / 2
            }
        }
    }
}
)";

// Waits in real time, running events in slices of at most 5 ms, because this program uses the
// system clock and unstepped animations.
void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The top of the panel over a wallpaper-like gradient, as a user would see it.
QImage composite(const QImage& panel, int height)
{
    // The output keeps the panel's width but only the requested height, with the gradient
    // underneath and the panel drawn over it through its transparency.
    QImage out(panel.width(), height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    QLinearGradient g(0, 0, out.width(), out.height());
    g.setColorAt(0, QColor("#6d8fb3"));
    g.setColorAt(1, QColor("#c7b59a"));
    p.fillRect(out.rect(), g);
    p.drawImage(0, 0, panel);
    return out;
}

// Counts near-black, nearly opaque pixels (gray below 20, alpha above 240) within the area,
// clamped to the image's size.
int darkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 20 && qAlpha(image.pixel(x, y)) > 240) ++count;
    return count;
}

bool shoot(DynamicNotch& notch, const QString& path)
{
    // Shows the notch on the screen under the pointer with no auto-hide, then gives the show 1.2 s
    // to finish animating.
    notch.show(0);
    wait(1200);
    // With no window, nothing was built and the shot fails.
    if (!notch.window()) return false;
    QImage panel = notch.window()->grabWindow();
    // The grab is in device pixels; with a ratio of 1, drawImage places it pixel for pixel instead
    // of scaling it by the ratio.
    panel.setDevicePixelRatio(1); // composited pixel for pixel
    const double dpr = notch.window()->devicePixelRatio();
    // At most 120 logical px of the panel's top are kept, counted in device pixels, so 240 rows at
    // ratio 2.
    const QImage shot = composite(panel, int(std::min<double>(panel.height(), 120 * dpr)));
    bool saved = shot.save(path);
    // The left end of the card, enlarged, to judge the curves.
    const QRectF card = notch.rootView()->property("cardRect").toRectF();
    // The crop starts 12 px left of the card and is 48 px wide and the card's height plus 8 px
    // tall, all in device pixels; it is then enlarged 8 times without smoothing.
    const QRect corner(int((card.left() - 12) * dpr), 0, int(48 * dpr), int((card.height() + 8) * dpr));
    const QImage zoom =
        shot.copy(corner).scaled(corner.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    saved &= zoom.save(QString(path).replace(".png", "-corner.png"));
    // Only the notch's band is counted, on the raw panel before compositing; the 2000 threshold is
    // what rejects a picture without a notch.
    const int dark = darkPixels(panel, QRect(0, 0, panel.width(), int(notch.notchSize().height() * dpr)));
    std::printf("%s: %dx%d, %d black pixels\n", qPrintable(path), shot.width(), shot.height(), dark);
    notch.hide();
    wait(1000);
    // Succeeds only when both files were saved and enough black was found.
    return saved && dark > 2000;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    // Kept for a look when asked for; a plain test run leaves nothing behind.
    temp.setAutoRemove(!qEnvironmentVariableIsSet("TARROW_KEEP_SCREENSHOTS"));
    // A first argument chooses the folder; mkpath creates it if needed.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(outDir);

    SimScreenService screens;
    SimHapticFeedback haptics;
    SystemClock clock;
    CompositingWatch compositing;
    QQmlEngine engine;
    NotchServices services{screens, clock, haptics, engine, compositing};
    QQmlComponent recording(&engine), pill(&engine);
    recording.setData(kRecordingContent, QUrl());
    pill.setData(kPillContent, QUrl());
    // Broken sample content stops the run before any notch is built.
    if (!recording.isReady() || !pill.isReady()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(recording.errorString()), qPrintable(pill.errorString()));
        return 1;
    }

    bool ok = true;
    // Each block sets the screens first, and its notch is destroyed at the closing brace before
    // the next setup.
    screens.setScreens({SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1280, 800), {200, 32})});
    screens.setPointerPosition({640, 400});
    {
        DynamicNotch notch(QUuid::createUuid(), DynamicNotchHoverBehavior::PlainHover,
                           DynamicNotchStyle::automatic(), &recording, services);
        ok &= shoot(notch, outDir + "/notch.png");
    }
    // A desktop without a top panel: the pill keeps its minimum height.
    screens.setScreens({SimScreenService::plainScreen("monitor", QRect(0, 0, 1280, 800), 0)});
    {
        DynamicNotch notch(QUuid::createUuid(), DynamicNotchHoverBehavior::StrongShadowOnHover,
                           DynamicNotchStyle::automatic(), &pill, services);
        ok &= shoot(notch, outDir + "/pill.png");
    }
    // Messages: a symbol in the pill, a progress ring in the notch. The message row is 40 tall, less
    // in a thinner notch: shown here under a 40-px top panel.
    screens.setScreens({SimScreenService::plainScreen("monitor", QRect(0, 0, 1280, 800), 40)});
    {
        // DynamicNotchInfo builds its own notch from an icon, a title and a subtitle; shoot drives
        // that notch through info.notch().
        DynamicNotchInfo info(
            QUuid::createUuid(),
            DynamicNotchInfoIcon::fromSystemImage("checkmark.circle.fill", QColor("#32d74b")),
            "Copied to clipboard", "Paste it with Ctrl+V", DynamicNotchHoverBehavior::PlainHover,
            DynamicNotchStyle::automatic(), services);
        ok &= shoot(info.notch(), outDir + "/info-pill.png");
    }
    // A 38-tall housing is thinner than the 40-px message row, so the row is drawn smaller to fit.
    screens.setScreens({SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1280, 800), {200, 38})});
    {
        // Declared before the info, the progress is destroyed after it; at 0.5 the ring is half
        // full.
        NotchProgress progress;
        progress.setValue(0.5);
        DynamicNotchInfo info(QUuid::createUuid(), DynamicNotchInfoIcon::fromProgress(&progress), "Uploading",
                              "Half way there", DynamicNotchHoverBehavior::PlainHover,
                              DynamicNotchStyle::automatic(), services);
        ok &= shoot(info.notch(), outDir + "/info-notch.png");
    }
    std::printf("screenshots in %s\n", qPrintable(outDir));
    // Exit 0 only when all four shots succeeded.
    return ok ? 0 : 1;
}
