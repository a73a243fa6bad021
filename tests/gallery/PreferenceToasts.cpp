// Renders the permission toasts (with their "Open" button) and the hands-free tip into PNG files.
// Run under a real X server with the GL backend, like the main gallery; --check fails on a blank one.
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
#include <QTemporaryDir>
#include <cstdio>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Builds the "Open" button shown on the permission toasts: it is drawn from the permission toast
// view, and its action does nothing because no click happens in this program.
ToastButtonView openButton()
{
    ToastButtonView button;
    button.source = QUrl(QStringLiteral("qrc:/Tarrow/Overlay/NewPermissionToastView.qml"));
    button.action = [] {};
    return button;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so the temporary folder is removed only after everything else in main is
    // gone.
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

    // One row per picture: the file name part, the toast's title and text, its type, and whether
    // it gets the Open button (the tip row gets an empty ToastButtonView).
    const struct
    {
        const char* name;
        const char* title;
        const char* text;
        NewBarToastType type;
        bool button;
    } cases[] = {
        {"permission-microphone", "Microphone Error", "Tarrow needs microphone access to function.",
         NewBarToastType::error, true},
        {"permission-accessibility", "Accessibility Error", "Tarrow needs accessibility access to function.",
         NewBarToastType::error, true},
        {"hands-free-tip", "Hands-Free Mode", "Double tap your hotkey to enter hands-free mode!",
         NewBarToastType::info, false},
    };
    // All toasts are presented before any is captured; panels[i] belongs to cases[i], which the
    // naming below relies on.
    QList<NewToastPanel*> panels;
    for (const auto& c : cases)
        panels.append(toasts.presentToast(QString::fromUtf8(c.title), QString::fromUtf8(c.text), c.type, 600,
                                          c.button ? openButton() : ToastButtonView{}));
    // The wait and check helpers return counts that are added up, while a true result from
    // saveShot counts as one failure.
    int failures = 0;
    for (int i = 0; i < panels.size(); ++i) {
        const QString name = QStringLiteral("toast-%1").arg(QString::fromLatin1(cases[i].name));
        failures += waitForToastIn(name, panels[i]);
        const QImage picture = panels[i]->grabWindow();
        if (options.check) failures += checkToastPicture(name, picture);
        if (saveShot(options, name, onDesktop(picture))) ++failures;
        if (options.check) failures += checkToastCard(name, panels[i]);
    }
    // The panels returned by presentToast are deleted here.
    qDeleteAll(panels);
    return failures == 0 ? 0 : 1;
}
