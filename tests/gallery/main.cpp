// Renders every shared control and a bar toast of each type into PNG files, for looking at them.
// Run under a real X server (xvfb-run) with the GL backend: software rendering drops the shadows.
// With --check it also fails when a picture comes out blank.
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "platform/screen/sim/SimScreenService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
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

// Blank means one flat colour (or nothing drawn at all).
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
    // In the window's own pixels: drawn at logical size, a grab of a scaled screen would shrink.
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

QList<Shot> toasts()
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
    };
    QList<Shot> shots;
    QList<NewToastPanel*> panels;
    // The warning's short duration shows its bar partly drained when the picture is taken.
    for (const auto& c : cases)
        panels.append(NewGlobalShowToast::presentToast(
            QString::fromUtf8(c.title), QString::fromUtf8(c.description), c.type,
            c.type == NewBarToastType::warning ? 2.5 : 600, c.button));
    pause(900);
    for (int i = 0; i < panels.size(); ++i)
        shots.append({QStringLiteral("toast-%1").arg(QString::fromLatin1(cases[i].name)),
                      onDesktop(panels[i]->grabWindow())});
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

    QList<Shot> shots = controlPages(OverlayQml::engine());
    shots += toasts();
    ScreenService::setShared(nullptr);

    int failures = shots.size() == 11 ? 0 : 1;
    if (failures) std::fprintf(stderr, "expected 11 pictures, made %lld\n", qlonglong(shots.size()));
    for (const Shot& shot : shots) {
        const QString path = QDir(outDir).filePath(shot.name + QStringLiteral(".png"));
        const bool saved = shot.image.save(path);
        const bool blank = looksBlank(QImage(path));
        std::printf("%s %s\n", qPrintable(path), !saved ? "NOT SAVED" : blank ? "BLANK" : "ok");
        if (!saved || (check && blank)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
