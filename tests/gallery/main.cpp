// Renders every shared control and a bar toast of each type into PNG files, for looking at them.
// Run under a real X server (xvfb-run) with the GL backend: software rendering drops the shadows.
// With --check it also fails when a picture comes out blank or a toast card has the wrong size.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "support/GalleryShots.h"
#include "support/ToastCardCheck.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace tarrow;
using namespace tarrow::test;

namespace {

struct Shot
{
    QString name;
    QImage image;
};

QList<Shot> controlPages(QQmlEngine& engine)
{
    QList<Shot> shots;
    QQuickView view(&engine, nullptr);
    view.setColor(Qt::white);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TARROW_GALLERY_QML)));
    if (!view.rootObject()) return shots;
    view.show();
    for (const char* page : {"buttons", "indicators", "inputs", "selection", "misc"}) {
        view.rootObject()->setProperty("page", QString::fromLatin1(page));
        pause(300);
        if (auto* target = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("hoverTarget")))
            QTest::mouseMove(
                &view, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        pause(1200); // let the rings sweep in and the shimmer run
        shots.append({QStringLiteral("controls-%1").arg(QString::fromLatin1(page)), view.grabWindow()});
    }
    return shots;
}

int sizeFailures = 0;

QList<Shot> toastShots(NewGlobalShowToast& toasts)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* description;
        NewBarToastType type;
        ToastButtonView button;
    } cases[] = {
        {"success",
         "Copied to clipboard",
         "Your transcript was pasted into **Mail**.",
         NewBarToastType::success,
         {}},
        {"error", "Microphone access needed", "Allow microphone access so dictation can hear you.",
         NewBarToastType::error, ToastButtonView::textButton(QStringLiteral("Open"), [] {})},
        // The cancel toasts and their Undo button are the recording notch's: its pictures show them.
        {"info", "Update Available", "Tarrow 1.5.0 is available.", NewBarToastType::info, {}},
        {"achievement",
         "1,000 words spoken",
         "You are on a roll. See [your stats](https://example.com/stats).",
         NewBarToastType::achievement,
         {}},
        {"warning",
         "No Audio Detected",
         "Check that the right microphone is selected in Settings.",
         NewBarToastType::warning,
         {}},
        {"session-expired",
         "Session Expired",
         "Please log in again to continue.",
         NewBarToastType::error,
         {}},
    };
    QList<Shot> shots;
    QList<NewToastPanel*> panels;
    // The warning's short duration shows its bar partly drained when the picture is taken.
    for (const auto& c : cases)
        panels.append(toasts.presentToast(QString::fromUtf8(c.title), QString::fromUtf8(c.description),
                                          c.type, c.type == NewBarToastType::warning ? 2.5 : 600, c.button));
    for (int i = 0; i < panels.size(); ++i) {
        const QString name = QStringLiteral("toast-%1").arg(QString::fromLatin1(cases[i].name));
        sizeFailures += waitForToastIn(name, panels[i]);
        const QImage picture = panels[i]->grabWindow();
        sizeFailures += checkToastPicture(name, picture);
        shots.append({name, onDesktop(picture)});
        sizeFailures += checkToastCard(name, panels[i], name.endsWith(QStringLiteral("session-expired")));
    }
    // Hovered: paused, with the close button.
    NewToastPanel* hovered = panels.first();
    const QPoint inside = hovered->inputRegion().boundingRect().center();
    QTest::mouseMove(hovered, inside);
    pause(600);
    const QImage picture = hovered->grabWindow();
    sizeFailures += checkToastPicture(QStringLiteral("toast-hovered"), picture);
    shots.append({QStringLiteral("toast-hovered"), onDesktop(picture)});
    for (NewToastPanel* panel : panels)
        delete panel;
    return shots;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());

    SimScreenService screens;
    setGalleryScreen(screens);
    screens.setPointerPosition(QPointF(800, 500));
    SystemClock clock;
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml qml(engine, compositing);
    NewGlobalShowToast toasts(qml, clock, screens);

    QList<Shot> shots = controlPages(engine);
    shots += toastShots(toasts);

    int failures = shots.size() == 12 ? 0 : 1;
    if (failures) std::fprintf(stderr, "expected 12 pictures, made %lld\n", qlonglong(shots.size()));
    if (options.check) failures += sizeFailures;
    for (const Shot& shot : shots)
        if (saveShot(options, shot.name, shot.image)) ++failures;
    return failures == 0 ? 0 : 1;
}
