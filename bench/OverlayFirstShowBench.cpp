// How long the first toast and the first notch keep the UI thread, with and without preparing the
// overlays after start-up. A first show happens once per process, so each measurement runs in a
// fresh child process; run under an X server with GL (tests/support/run-with-xvfb.sh):
//   run-with-xvfb.sh 1280x800x24 tarrow_overlay_first_show_bench [runs]
// Per case it prints the median of the runs: the blocking call, and the time until the first frame
// of the new window has been shown.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "overlay/notch/DynamicNotch.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/HapticFeedback.h"
#include "platform/screen/OverlayWindow.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tarrow;

namespace {

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Prints "<blocking ms> <first frame ms>".
int child(const QString& what, bool prepared)
{
    SimScreenService screens;
    screens.setScreens({SimScreenService::plainScreen(QStringLiteral("bench"),
                                                      QGuiApplication::primaryScreen()->geometry(), 24)});
    SystemClock clock;
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml qml(engine, compositing);
    NewGlobalShowToast toasts(qml, clock, screens);
    SimHapticFeedback haptics;
    QQmlComponent content(&engine);
    content.setData("import QtQuick\nRectangle { width: 160; height: 32; color: 'red'; radius: 6 }", QUrl());
    // The application's start-up: its main window (Qt Quick and Controls loaded, its own graphics
    // context) is up and the loop runs.
    QQmlComponent mainView(&engine);
    mainView.setData("import QtQuick\nimport QtQuick.Controls\n"
                     "Window { visible: true; width: 300; height: 200\n"
                     "  Button { text: 'Dictate'; anchors.centerIn: parent } }",
                     QUrl());
    std::unique_ptr<QObject> mainWindow(mainView.create());
    pause(800);
    if (prepared) {
        if (what == QLatin1String("toast"))
            qml.prepare(clock);
        else
            DynamicNotch::prepare(engine, compositing);
        pause(1500);
    }
    QElapsedTimer t;
    double blocking = 0, frame = -1;
    QWindow* window = nullptr;
    std::unique_ptr<DynamicNotch> notch;
    t.start();
    if (what == QLatin1String("toast")) {
        window = toasts.presentToast(QStringLiteral("Session Expired"),
                                     QStringLiteral("Please log in again to continue."),
                                     NewBarToastType::error, 5, {});
    } else {
        notch = std::make_unique<DynamicNotch>(QUuid::createUuid(), DynamicNotchHoverBehavior::PlainHover,
                                               DynamicNotchStyle::automatic(), &content,
                                               NotchServices{screens, clock, haptics, engine, compositing});
        notch->show(0);
        window = notch->window();
    }
    blocking = t.nsecsElapsed() / 1e6;
    if (auto* quick = qobject_cast<QQuickWindow*>(window))
        QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [&] {
            if (frame < 0) frame = t.nsecsElapsed() / 1e6;
        });
    while (frame < 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::printf("%.1f %.1f\n", blocking, frame);
    notch.reset();
    return 0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child"))
        return child(args[2], args.size() > 3 && args[3] == QLatin1String("prepared"));

    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    std::printf("%-8s %-10s %12s %14s\n", "overlay", "start-up", "blocking ms", "first frame ms");
    for (const char* what : {"toast", "notch"})
        for (const char* mode : {"cold", "prepared"}) {
            QList<double> blocking, frame;
            for (int i = 0; i < runs; ++i) {
                QProcess p;
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QString::fromLatin1(what), QString::fromLatin1(mode)});
                p.waitForFinished(20000);
                const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
                if (parts.size() != 2) continue;
                blocking.append(parts[0].toDouble());
                frame.append(parts[1].toDouble());
            }
            std::printf("%-8s %-10s %12.1f %14.1f\n", what, mode, median(blocking), median(frame));
        }
    return 0;
}
