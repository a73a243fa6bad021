// The overlays as the X server really shows them, grabbed from the root window over a light desktop:
// a toast, a hovered toast, the pill and a notch message. With --compositor a compositing manager
// (xcompmgr) runs first. Fails when a pixel that the overlay does not draw (around the card's
// rounded corners, the transparent margin, beside the pill) comes out dark, or a card or the pill
// is missing. Writes the pictures into the folder given as the last argument.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "overlay/notch/DynamicNotch.h"
#include "overlay/notch/DynamicNotchInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace tarrow;

namespace {

const QColor kDesktop("#DDE2EC");

class Desktop : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(0, 0, width(), height(), kDesktop); }
};

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Probe
{
    const char* what;
    QPoint at;
    bool dark; // expected: the black pill, or anything but dark
};

QString outDir;
QString mode;
int failures = 0;

// Grabs the screen, checks the probes and saves the area around them.
void check(const QString& name, const QRect& area, const QList<Probe>& probes)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (const Probe& p : probes) {
        const QRgb px = screen.pixel(p.at);
        const bool dark = qGray(px) < 60;
        if (dark != p.dark) {
            ++failures;
            std::fprintf(stderr, "%s (%s): %s at %d,%d is %s, %s\n", qPrintable(name), qPrintable(mode),
                         p.what, p.at.x(), p.at.y(), qPrintable(QColor(px).name()),
                         p.dark ? "not dark" : "dark");
        }
    }
    QImage shot = screen.copy(area);
    // Enlarged, so a stray dark pixel at a corner is easy to see.
    shot = shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = QDir(outDir).filePath(QStringLiteral("%1-%2.png").arg(name, mode));
    std::printf("%s %s\n", qPrintable(path), shot.save(path) ? "saved" : "NOT SAVED");
}

// The card's outer corners lie outside its rounded outline; the margin is never drawn.
QList<Probe> cardProbes(const QRect& card)
{
    return {
        {"top-left corner", card.topLeft(), false},       {"top-right corner", card.topRight(), false},
        {"bottom-left corner", card.bottomLeft(), false}, {"bottom-right corner", card.bottomRight(), false},
        {"margin", card.topLeft() - QPoint(8, 8), false}, {"card", card.center(), false},
    };
}

QRect cardOnScreen(NewToastPanel* panel)
{
    auto* card = panel->content()->findChild<QQuickItem*>(QStringLiteral("card"));
    if (!card) return {};
    const QPointF topLeft = card->mapToScene(QPointF(0, 0)) + panel->position();
    return QRect(topLeft.toPoint(), QSize(int(card->width()), int(card->height())));
}

void toasts(SimScreenService& screens, CompositingWatch& compositing)
{
    SystemClock clock;
    QQmlEngine engine;
    OverlayQml qml(engine, compositing);
    NewGlobalShowToast toasts(qml, clock, screens);
    NewToastPanel* panel = toasts.presentToast(QStringLiteral("Session Expired"),
                                               QStringLiteral("Please log in again to continue."),
                                               NewBarToastType::error, 600, {});
    // Slid and faded in before the picture. Animations advance with the frames drawn: on a busy
    // machine they outlast their 300 ms by far.
    QQuickItem* view = panel->content();
    if (!waitFor([&] { return view->property("xOffset").toDouble() == 0.0 && view->opacity() == 1.0; },
                 10000)) {
        std::fprintf(stderr, "toast: still coming in\n");
        ++failures;
    }
    pause(300);
    const QRect card = cardOnScreen(panel);
    check(QStringLiteral("toast"), panel->geometry(), cardProbes(card));

    // Hovered: the close button sits over the top-left corner; around it nothing may show black.
    QTest::mouseMove(panel, card.center() - panel->position());
    auto* close = view->findChild<QQuickItem*>(QStringLiteral("closeButton"));
    if (!close || !waitFor([&] { return close->opacity() == 1.0 && close->scale() == 1.0; }, 10000)) {
        std::fprintf(stderr, "toast: no close button on hover\n");
        ++failures;
    }
    pause(300);
    QList<Probe> hovered = cardProbes(card);
    hovered.removeAt(0); // the close button covers that corner now
    hovered.append({"beside the close button", card.topLeft() + QPoint(-5, 14), false});
    hovered.append({"above the card", card.topLeft() + QPoint(20, -5), false});
    hovered.append({"close button", card.topLeft() + QPoint(3, 3), false});
    check(QStringLiteral("toast-hovered"), panel->geometry(), hovered);
    delete panel;
}

QList<Probe> pillProbes(const QRect& pill)
{
    return {
        {"pill", QPoint(pill.left() + 20, pill.center().y()), true},
        {"bottom-left corner", pill.bottomLeft() + QPoint(1, -1), false},
        {"bottom-right corner", pill.bottomRight() + QPoint(-1, -1), false},
        {"beside the pill", QPoint(pill.left() - 30, pill.top() + 4), false},
        {"below the pill", QPoint(pill.center().x(), pill.bottom() + 20), false},
    };
}

void notches(SimScreenService& screens, CompositingWatch& compositing)
{
    SimHapticFeedback haptics;
    SystemClock clock;
    QQmlEngine engine;
    NotchServices services{screens, clock, haptics, engine, compositing};
    QQmlComponent content(&engine);
    content.setData("import QtQuick\nRectangle { width: 160; height: 32; color: '#ff453a'; radius: 6 }",
                    QUrl());
    const auto shoot = [](DynamicNotch& notch, const QString& name) {
        notch.show(0);
        pause(1300);
        if (!notch.window() || !notch.rootView()) {
            ++failures;
            std::fprintf(stderr, "%s: no panel\n", qPrintable(name));
            return;
        }
        const QRectF local = notch.rootView()->property("cardRect").toRectF();
        const QRect pill = local.translated(notch.window()->position()).toAlignedRect();
        check(name, pill.adjusted(-40, 0, 40, 40), pillProbes(pill));
        notch.hide();
        pause(1000);
    };
    {
        DynamicNotch pill(QUuid::createUuid(), DynamicNotchHoverBehavior::PlainHover,
                          DynamicNotchStyle::automatic(), &content, services);
        shoot(pill, QStringLiteral("pill"));
    }
    {
        NotchProgress progress;
        progress.setValue(0.6);
        DynamicNotchInfo info(QUuid::createUuid(), DynamicNotchInfoIcon::fromProgress(&progress), "Uploading",
                              "Half way there", DynamicNotchHoverBehavior::PlainHover,
                              DynamicNotchStyle::automatic(), services);
        shoot(info.notch(), QStringLiteral("message"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool withCompositor = args.contains(QStringLiteral("--compositor"));
    mode = withCompositor ? QStringLiteral("composited") : QStringLiteral("plain");
    outDir = args.size() > 1 && !args.last().startsWith(u'-') ? args.last() : QStringLiteral("desktop");
    QDir().mkpath(outDir);
    // 77 tells CTest the test was skipped; under CI a missing tool is a failure.
    const int missingTool = qgetenv("CI") == "true" ? 1 : 77;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server\n");
        return missingTool;
    }

    CompositingWatch compositing;
    QProcess compositor;
    if (withCompositor) {
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
            std::fprintf(stderr, "needs xcompmgr\n");
            return missingTool;
        }
        compositor.start(QStringLiteral("xcompmgr"), {});
        if (!waitFor([&] { return compositing.isActive(); }, 5000)) {
            std::fprintf(stderr, "the compositing manager did not take its selection\n");
            return 1;
        }
    } else if (compositing.isActive()) {
        std::fprintf(stderr, "a compositing manager runs already\n");
        return 1;
    }

    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    Desktop desktop;
    desktop.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    desktop.setGeometry(geometry);
    desktop.show();
    waitFor([&] { return desktop.isExposed(); }, 3000);

    SimScreenService screens;
    // A 24-pixel top panel: thinner than the notch message's own row.
    screens.setScreens({SimScreenService::plainScreen(QStringLiteral("desktop"), geometry, 24)});
    screens.setPointerPosition(QPointF(geometry.center()));
    pause(300);

    toasts(screens, compositing);
    notches(screens, compositing);

    if (withCompositor) {
        compositor.terminate();
        compositor.waitForFinished(3000);
    }
    std::printf("%s: %d failures\n", qPrintable(mode), failures);
    return failures == 0 ? 0 : 1;
}
