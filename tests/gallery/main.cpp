// Renders every shared control and a bar toast of each type into PNG files, for looking at them.
// Run under a real X server (xvfb-run) with the GL backend: software rendering drops the shadows.
// With --check it also fails when a picture comes out blank or a toast card has the wrong size.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/sim/SimScreenService.h"
#include "support/GalleryShots.h"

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

// The card is 344 wide; its row is as tall as its tallest part and at least 44, padded 12 above and
// below; the window adds the 12-point margin all round. One-line texts give the 68-high card.
int checkCardSize(const QString& name, NewToastPanel* panel)
{
    const auto find = [panel](const char* objectName) {
        return panel->content()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    };
    QQuickItem* card = find("card");
    QQuickItem* title = find("title");
    QQuickItem* description = find("description");
    QQuickItem* button = find("toastButton");
    if (!card || !title || !description) {
        std::fprintf(stderr, "%s: card parts not found\n", qPrintable(name));
        return 1;
    }
    const double text = title->height() + (description->isVisible() ? 4 + description->height() : 0);
    // The trailing element: the button, or the 32-point app icon padded by 4.
    const double trailing = button ? button->height() : 40;
    const double expected = 24 + std::max({44.0, text, trailing});
    const bool oneLine = name.endsWith(QStringLiteral("session-expired"));
    const bool ok = card->width() == 344 && card->height() == expected && (!oneLine || expected == 68) &&
                    panel->size() == QSize(344 + 24, int(expected) + 24);
    if (!ok)
        std::fprintf(stderr, "%s: card %gx%g (expected 344x%g), window %dx%d\n", qPrintable(name),
                     card->width(), card->height(), expected, panel->width(), panel->height());
    return ok ? 0 : 1;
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
        {"info", "Dictation cancelled", "Not on accident? Tap to undo.", NewBarToastType::info,
         ToastButtonView::textButton(QStringLiteral("Undo"), [] {})},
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
        panels.append(toasts.presentToast(
            QString::fromUtf8(c.title), QString::fromUtf8(c.description), c.type,
            c.type == NewBarToastType::warning ? 2.5 : 600, c.button));
    pause(900);
    for (int i = 0; i < panels.size(); ++i) {
        const QString name = QStringLiteral("toast-%1").arg(QString::fromLatin1(cases[i].name));
        shots.append({name, onDesktop(panels[i]->grabWindow())});
        sizeFailures += checkCardSize(name, panels[i]);
    }
    // Hovered: paused, with the close button.
    NewToastPanel* hovered = panels.first();
    const QPoint inside = hovered->inputRegion().boundingRect().center();
    QTest::mouseMove(hovered, inside);
    pause(600);
    shots.append({QStringLiteral("toast-hovered"), onDesktop(hovered->grabWindow())});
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
    OverlayQml qml(engine);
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
