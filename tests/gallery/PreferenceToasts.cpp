// Renders the permission toasts (with their "Open" button) and the hands-free tip into PNG files.
// Run under a real X server with the GL backend, like the main gallery; --check fails on a blank one.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

using namespace tarrow;

namespace {

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool looksBlank(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 16) return false;
        }
    return true;
}

QImage onDesktop(const QImage& window)
{
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(window.devicePixelRatio());
    const QRectF area(QPointF(0, 0), window.deviceIndependentSize());
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, area.height());
    g.setColorAt(0, QColor("#EEF0F6"));
    g.setColorAt(1, QColor("#DDE2EC"));
    p.fillRect(area, g);
    p.drawImage(0, 0, window);
    return image;
}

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
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool check = args.contains(QStringLiteral("--check"));
    const QString outDir =
        args.size() > 1 && !args.last().startsWith(u'-') ? args.last() : QStringLiteral("gallery");
    QDir().mkpath(outDir);

    SimScreenService screens;
    screens.setScreens(
        {SimScreenService::plainScreen(QStringLiteral("gallery"), QRect(0, 0, 1600, 1000), 0)});
    screens.setPointerPosition(QPointF(800, 500));
    ScreenService::setShared(&screens);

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
    QList<NewToastPanel*> panels;
    for (const auto& c : cases)
        panels.append(NewGlobalShowToast::presentToast(QString::fromUtf8(c.title), QString::fromUtf8(c.text),
                                                       c.type, 600,
                                                       c.button ? openButton() : ToastButtonView{}));
    pause(900);
    int failures = 0;
    for (int i = 0; i < panels.size(); ++i) {
        const QString path =
            QDir(outDir).filePath(QStringLiteral("toast-%1.png").arg(QString::fromLatin1(cases[i].name)));
        const bool saved = onDesktop(panels[i]->grabWindow()).save(path);
        const bool blank = looksBlank(QImage(path));
        std::printf("%s %s\n", qPrintable(path), !saved ? "NOT SAVED" : blank ? "BLANK" : "ok");
        if (!saved || (check && blank)) ++failures;
    }
    qDeleteAll(panels);
    ScreenService::setShared(nullptr);
    return failures == 0 ? 0 : 1;
}
