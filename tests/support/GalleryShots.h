#pragma once

// Shared by the screenshot programs: start-up under a private X server, waiting with events
// flowing, and saving pictures with a check that none came out blank, none was taken after a
// warning, and no panel shown in one is empty.
#include "platform/screen/sim/SimScreenService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace tarrow::test {

// Warnings logged since the last picture. A view that fails to load or a binding that throws
// draws nothing where it should and says so only in the log.
struct DrawingLog
{
    QStringList warnings;
    QtMessageHandler forward = nullptr;
};

inline DrawingLog& drawingLog()
{
    static DrawingLog log;
    return log;
}

inline void watchWarnings()
{
    drawingLog().forward =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg || type == QtCriticalMsg) drawingLog().warnings << message;
            if (drawingLog().forward) drawingLog().forward(type, context, message);
        });
}

// Before the QGuiApplication: a private runtime folder, the basic render loop unless one is set,
// and the warnings watched.
inline void prepareGalleryProcess(const QTemporaryDir& runtime)
{
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    watchWarnings();
}

struct GalleryOptions
{
    bool check = false; // blank pictures fail the run
    QString outDir;
};

// "--check" and an output folder as the last argument (created here).
inline GalleryOptions galleryOptions(const QStringList& args)
{
    GalleryOptions options;
    options.check = args.contains(QStringLiteral("--check"));
    options.outDir =
        args.size() > 1 && !args.last().startsWith(u'-') ? args.last() : QStringLiteral("gallery");
    QDir().mkpath(options.outDir);
    return options;
}

// One plain 1600x1000 screen for the overlays to place themselves on.
inline void setGalleryScreen(SimScreenService& screens)
{
    screens.setScreens(
        {SimScreenService::plainScreen(QStringLiteral("gallery"), QRect(0, 0, 1600, 1000), 0)});
}

inline void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window's picture once `region` (all of it when empty) stops changing: two grabs gapMs apart
// alike there. A null image when it still moves after timeoutMs (a fade or an entrance that never
// ends, or a spinner in a still).
template <typename Window>
QImage settledGrab(Window& window, QRect region = {}, int timeoutMs = 5000, int gapMs = 200)
{
    const auto part = [&](const QImage& image) {
        if (region.isEmpty()) return image;
        const qreal dpr = image.devicePixelRatio();
        return image.copy(QRectF(QPointF(region.topLeft()) * dpr, QSizeF(region.size()) * dpr).toRect());
    };
    QElapsedTimer t;
    t.start();
    QImage last = window.grabWindow();
    while (t.elapsed() < timeoutMs) {
        pause(gapMs);
        QImage next = window.grabWindow();
        if (part(next) == part(last)) return next;
        last = std::move(next);
    }
    return QImage();
}

// Blank means one flat colour (or nothing drawn at all); every step-th pixel of each step-th row is looked
// at.
inline bool looksBlank(const QImage& image, int step = 3)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 16) return false;
        }
    return true;
}

// A window's picture over a light desktop gradient.
inline QImage onDesktop(const QImage& window)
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

// Saves outDir/<name>.png and prints its path with "ok", "BLANK", "WARNED" or "NOT SAVED". Returns
// whether it counts as a failure: not saved, or under --check blank (judged on blankProbe when
// given, else on the saved file) or taken after a warning was logged.
inline bool saveShot(const GalleryOptions& options, const QString& name, const QImage& image,
                     const QImage* blankProbe = nullptr, int blankStep = 3)
{
    const QString path = QDir(options.outDir).filePath(name + QStringLiteral(".png"));
    const bool saved = image.save(path);
    const bool blank = looksBlank(blankProbe ? *blankProbe : QImage(path), blankStep);
    const QStringList warnings = std::exchange(drawingLog().warnings, {});
    std::printf("%s %s\n", qPrintable(path),
                !saved                ? "NOT SAVED"
                : blank               ? "BLANK"
                : !warnings.isEmpty() ? "WARNED"
                                      : "ok");
    for (const QString& warning : warnings)
        std::printf("  warning: %s\n", qPrintable(warning));
    return !saved || (options.check && (blank || !warnings.isEmpty()));
}

// The parts of a window's picture that have nothing in them: an alert host presenting a view that
// was not made or draws nothing, an open popup that draws nothing, a page slot (the dashboard's
// page, a settings tab) that shows no page, and a card (a QML type named ...Card or ...CardView)
// that draws one flat colour. A picture with a sidebar and an empty page is not blank as a whole.
inline QStringList emptyPanels(const QQuickWindow& window, const QImage& picture)
{
    QStringList found;
    const qreal ratio = picture.devicePixelRatio();
    const auto blankIn = [&](const QRectF& scene) {
        const QRect pixels =
            QRectF(scene.topLeft() * ratio, scene.size() * ratio).toAlignedRect().intersected(picture.rect());
        return scene.width() < 8 || scene.height() < 8 || pixels.isEmpty() ||
               looksBlank(picture.copy(pixels), 2);
    };
    // The part of an item that is seen: inside the window and every clipping ancestor. A card
    // scrolled out of sight is not judged.
    const auto seenPart = [&](QQuickItem* item) {
        QRectF seen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        seen &= QRectF(QPointF(0, 0), picture.deviceIndependentSize());
        for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
            if (at->clip()) seen &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        return seen;
    };
    // Whether what `item` shows in its seen part is one flat colour, leaving out what other items
    // draw over it: the help button floating over the page column's corner is no page.
    const auto showsNothing = [&](QQuickItem* item) {
        const QRectF seen = seenPart(item);
        QList<QRect> foreign;
        // Only what is painted after it (later siblings and their kin, by z) is drawn over it.
        bool passed = false;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (at == item) {
                passed = true;
                return;
            }
            if (!at->isVisible() || at->opacity() <= 0) return;
            if (passed && (at->flags() & QQuickItem::ItemHasContents)) {
                const QRectF over = at->mapRectToScene(QRectF(0, 0, at->width(), at->height())) & seen;
                // A ground drawn under the whole of it is no overlay.
                if (!over.isEmpty() && !over.contains(seen))
                    foreign << QRectF(over.topLeft() * ratio, over.size() * ratio).toAlignedRect();
            }
            QList<QQuickItem*> children = at->childItems();
            std::stable_sort(children.begin(), children.end(),
                             [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
            for (QQuickItem* child : children)
                collect(child);
        };
        collect(window.contentItem());
        const QRect pixels =
            QRectF(seen.topLeft() * ratio, seen.size() * ratio).toAlignedRect().intersected(picture.rect());
        QSet<QRgb> colours;
        for (int y = pixels.top(); y <= pixels.bottom(); y += 2)
            for (int x = pixels.left(); x <= pixels.right(); x += 2) {
                const QPoint at(x, y);
                if (std::any_of(foreign.cbegin(), foreign.cend(),
                                [&](const QRect& r) { return r.contains(at); }))
                    continue;
                colours.insert(picture.pixel(at));
                if (colours.size() > 16) return false;
            }
        return true;
    };
    const auto judged = [&](QQuickItem* item) {
        const QRectF seen = seenPart(item);
        // Mostly in sight: a sliver at a scroll area's edge says little.
        return seen.width() >= 16 && seen.height() >= 16 &&
               seen.width() * seen.height() >= 0.5 * item->width() * item->height();
    };
    // A panel may draw beyond its own bounds (a card centred on a view of no size): its children count.
    auto drawsNothing = [&](QQuickItem* item) {
        return blankIn(
            item->mapRectToScene(QRectF(0, 0, item->width(), item->height()).united(item->childrenRect())));
    };
    const auto typeName = [](QQuickItem* item) {
        const QString name = QString::fromLatin1(item->metaObject()->className());
        return name.left(name.indexOf(QLatin1String("_QMLTYPE")));
    };
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0) return;
        const QString name = item->objectName();
        const bool alertHost = name == QLatin1String("alertContent");
        const QString type = typeName(item);
        if (alertHost && item->property("active").toBool()) {
            auto* shown = item->property("item").value<QQuickItem*>();
            if (!shown || drawsNothing(shown)) found << QStringLiteral("the alert host shows an empty panel");
        } else if (item->inherits("QQuickPopupItem") && drawsNothing(item)) {
            found << QStringLiteral("an open popup is empty");
        } else if ((name == QLatin1String("pageLoader") || name == QLatin1String("tabContent")) &&
                   judged(item) && showsNothing(item)) {
            found << QStringLiteral("the page region %1 draws nothing").arg(name);
        } else if ((type.endsWith(QLatin1String("Card")) || type.endsWith(QLatin1String("CardView"))) &&
                   judged(item) && showsNothing(item)) {
            found << QStringLiteral("the card %1 %2 draws nothing").arg(type, name);
        }
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(window.contentItem());
    return found;
}

// A picture of the window, saved as by saveShot; under --check an empty panel in it also fails.
inline bool saveWindowShot(const GalleryOptions& options, const QString& name, QQuickWindow& window)
{
    // On a loaded machine a panel may still be made or fading in: the picture is the window once it
    // stands still and shows something, or what it shows after 10 s.
    QImage picture;
    QElapsedTimer waited;
    waited.start();
    do {
        picture = settledGrab(window, {}, 3000);
    } while ((picture.isNull() || looksBlank(picture)) && waited.elapsed() < 10000);
    if (picture.isNull()) picture = window.grabWindow();
    const QStringList empty = emptyPanels(window, picture);
    for (const QString& fault : empty)
        std::printf("  EMPTY PANEL in %s: %s\n", qPrintable(name), qPrintable(fault));
    return saveShot(options, name, picture) || (options.check && !empty.isEmpty());
}

} // namespace tarrow::test
