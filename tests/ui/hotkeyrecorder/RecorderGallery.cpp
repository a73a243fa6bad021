// Pictures of the recorder field idle, recording ("Press key(s)"), building a combination, a long
// binding in the settings width, and of its error toast. Run under a private X server with the GL
// backend; --check fails on a blank one.
#include "RecorderHarness.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/input/KeyCodes.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "support/GalleryShots.h"
#include "support/ToastCardCheck.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {
// Pads the item by 8 px left and right and 6 px top and bottom in scene coordinates, then scales
// by the grab's device pixel ratio. For example, a 100×30 item at ratio 2 gives a 232×84 crop.
QImage crop(const QImage& window, QQuickItem* item)
{
    const QRectF area = item->mapRectToScene(QRectF(-8, -6, item->width() + 16, item->height() + 12));
    const qreal dpr = window.devicePixelRatio();
    return window.copy(QRectF(area.topLeft() * dpr, area.size() * dpr).toRect());
}
} // namespace

int main(int argc, char** argv)
{
    // The temporary runtime directory lives for all of main. The gallery process is prepared
    // before the application object exists.
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());

    // A simulated screen, so placement does not depend on the host's displays.
    SimScreenService screens;
    setGalleryScreen(screens);

    test::RecorderHarness harness;
    SystemClock clock;
    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml qml(engine, compositing);
    NewGlobalShowToast toasts(qml, clock, screens);
    QQuickView view(&engine, nullptr);
    // Set before `setSource`, so the root is created with the hub and hotkey already in place.
    view.setInitialProperties({{QStringLiteral("hub"), QVariant::fromValue(harness.hub())},
                               {QStringLiteral("fnHotkey"), QVariant::fromValue(defaultFnHotkey())}});
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TARROW_RECORDER_GALLERY_QML)));
    // Exit code 2 tells a QML load failure apart from exit code 1 for failed pictures.
    if (!view.rootObject()) return 2;
    view.setColor(QColor("#F7F7FA"));
    view.show();
    // The root exposes each recorder field as a named property; `model` then reads that field's
    // `recorderModel`.
    auto field = [&](const char* name) {
        return qvariant_cast<QQuickItem*>(view.rootObject()->property(name));
    };
    auto model = [&](QQuickItem* item) {
        return qvariant_cast<HotkeyRecorderModel*>(item->property("recorderModel"));
    };
    // "recording" starts alone and gets 200 ms before the other two start.
    model(field("recording"))->startRecording();
    pause(200);
    model(field("building"))->startRecording();
    model(field("longBinding"))->startRecording();
    // The recording field sees the keys too: take its picture before any key is down.
    pause(300);
    QList<QPair<QString, QImage>> shots;
    QImage window = view.grabWindow();
    shots.append({QStringLiteral("recorder-idle"), crop(window, field("idle"))});
    shots.append({QStringLiteral("recorder-recording"), crop(window, field("recording"))});
    // The keys go through the harness's simulated tap and stay held, building up the combination.
    harness.press(VirtualKey::Control);
    harness.press(VirtualKey::Option);
    harness.press(VirtualKey::Space);
    pause(300);
    window = view.grabWindow();
    shots.append({QStringLiteral("recorder-building"), crop(window, field("building"))});
    harness.press(VirtualKey::Command);
    harness.press(1); // S
    pause(300);
    // A fresh grab after the last keys, for the long binding.
    window = view.grabWindow();
    shots.append({QStringLiteral("recorder-long-binding"), crop(window, field("longBinding"))});

    // The refusal's toast, as the application shows it.
    NewToastPanel* toast = toasts.presentToast(QStringLiteral("Hotkey Binding Error"),
                                               QStringLiteral("You cannot bind more than 3 modifier keys"),
                                               NewBarToastType::error, 4.0);
    // The wait and the optional checks each return a failure count, and they are summed.
    const int toastIn = waitForToastIn(QStringLiteral("recorder-error-toast"), toast);
    const QImage toastPicture = toast->grabWindow();
    shots.append({QStringLiteral("recorder-error-toast"), onDesktop(toastPicture)});
    const int toastFailures =
        toastIn + (options.check ? checkToastCard(QStringLiteral("recorder-error-toast"), toast) +
                                       checkToastPicture(QStringLiteral("recorder-error-toast"), toastPicture)
                                 : 0);
    // Deleted only after its picture has been grabbed and checked.
    delete toast;

    int failures = toastFailures;
    // Small crops: every pixel is looked at, in memory.
    for (const auto& [name, image] : shots)
        if (saveShot(options, name, image, &image, 1)) ++failures;
    // 0 only when the toast and every shot passed.
    return failures == 0 ? 0 : 1;
}
