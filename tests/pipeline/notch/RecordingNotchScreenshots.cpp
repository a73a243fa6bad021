// Pictures of the recording notch in each state of a dictation (initializing, recording with levels,
// hands-free, command mode, transcribing), on a display with a camera housing and as a pill, and
// of the cancel toast with its Undo button. Written into the folder given as the last argument;
// with --check a blank picture or a notch without its dark shape fails the run.
#include "NotchTestSupport.h"
#include "overlay/NewGlobalShowToast.h"
#include "overlay/NewToastPanel.h"
#include "overlay/OverlayQml.h"
#include "pipeline/notch/NotchController.h"
#include "pipeline/notch/RecordingGate.h"
#include "platform/screen/OverlayWindow.h"
#include "support/GalleryShots.h"
#include "support/ToastCardCheck.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <cstdlib>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Levels the way a voice moves them.
const QList<float> kLevels{0.45f, 0.8f, 1.0f, 0.6f, 0.3f, 0.2f, 0.2f, 0.2f};

// The top of the panel, enlarged twice, over a wallpaper-like gradient.
QImage topOfPanel(OverlayWindow& window, int height)
{
    // The device pixel ratio is reset to 1 so the painter works in raw pixels. The output keeps at
    // most the given height of the panel's top.
    QImage panel = window.grabWindow();
    panel.setDevicePixelRatio(1);
    QImage out(panel.width(), std::min(panel.height(), height), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    QLinearGradient g(0, 0, out.width(), out.height());
    g.setColorAt(0, QColor("#6d8fb3"));
    g.setColorAt(1, QColor("#c7b59a"));
    // The gradient behind the panel makes transparent areas visible, so only the notch itself
    // comes out near black.
    p.fillRect(out.rect(), g);
    p.drawImage(0, 0, panel);
    p.end();
    // The middle 500 pixels, where the notch is.
    const int left = std::max(0, out.width() / 2 - 250);
    // The middle 500 columns are scaled 2×. For a 1512-wide panel, left = 756−250 = 506, giving a
    // picture 1000 wide and 140 high.
    return out.copy(left, 0, std::min(500, out.width()), out.height())
        .scaled(std::min(500, out.width()) * 2, out.height() * 2, Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation);
}

// The bounds of the notch's black in a picture.
QRect darkBounds(const QImage& image)
{
    // The union of all pixels with gray below 20. It stays an empty QRect when there are none.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 20) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int darkPixels(const QImage& image)
{
    // Same gray threshold as darkBounds. The check treats fewer than 2000 such pixels as a missing
    // notch.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 20) ++count;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    // The temporary runtime directory is prepared before the QGuiApplication exists.
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());

    NotchParts parts;
    RunningApplication editor;
    editor.pid = 7;
    editor.localizedName = QStringLiteral("Editor");
    editor.icon = QImage(QStringLiteral(":/Tarrow/Components/icons/TarrowIcon.svg"));
    if (editor.icon.isNull()) {
        editor.icon = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        editor.icon.fill(Qt::transparent);
        QPainter p(&editor.icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor("#4f7df5"));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18, 20, 28, 5));
        p.drawRect(QRectF(18, 30, 22, 5));
        p.drawRect(QRectF(18, 40, 26, 5));
    }
    parts.workspace.setRunningApplications({editor});
    // Making pid 7 frontmost lets the notch show the editor's icon rather than the placeholder.
    parts.workspace.setFrontmostPid(7);

    QQmlEngine engine;
    OverlayQml qml(engine, parts.compositing);
    NewGlobalShowToast toasts(qml, parts.clock, parts.screens);
    NotchController controller({parts.dependencies(), engine, parts.clock, parts.haptics, parts.compositing});
    FakeLevels levels;
    controller.viewModel().setAudioLevelSource(&levels);
    // Gives the controller a moment to create its notch instance, which arrives a turn after
    // construction.
    pause(50);

    struct State
    {
        const char* name;
        TranscriptionStatus status;
        TranscriptionMode mode;
        bool speaking;
    };
    // Only the states marked speaking feed the voice-like levels. The others get eight flat 0.1
    // levels.
    const State states[] = {
        {"initializing", TranscriptionStatus::initializing(), TranscriptionMode::normal, false},
        {"recording", TranscriptionStatus::recording(), TranscriptionMode::normal, true},
        {"hands-free", TranscriptionStatus::recording(), TranscriptionMode::handsFree, true},
        {"command", TranscriptionStatus::recording(), TranscriptionMode::copilot, true},
        {"transcribing", TranscriptionStatus::transcribing(), TranscriptionMode::normal, false},
    };
    struct Display
    {
        const char* name;
        ScreenInfo screen;
    };
    const Display displays[] = {
        {"notch", SimScreenService::screenWithHousing("laptop", QRect(0, 0, 1512, 982), {200, 32})},
        {"pill", SimScreenService::plainScreen("monitor", QRect(0, 0, 1512, 982), 0)},
    };

    bool failed = false;
    for (const Display& display : displays) {
        parts.screens.setScreens({display.screen});
        parts.screens.setPointerPosition({700, 400});
        pause(50);
        for (const State& state : states) {
            parts.pipeline.setMode(state.mode);
            parts.pipeline.setStatus(state.status);
            levels.levels = state.speaking ? kLevels : QList<float>(8, 0.1f);
            // Assigning the list directly emits nothing, so the change signal is raised by hand.
            Q_EMIT levels.audioLevelsChanged();
            controller.showUnderMouse();
            pause(1300);
            // A state with no notch or no window is reported and skipped, and the run still goes
            // on to the next state.
            if (!controller.notch() || !controller.notch()->window()) {
                std::printf("%s-%s: no notch\n", display.name, state.name);
                failed = true;
                continue;
            }
            const QImage shot = topOfPanel(*controller.notch()->window(), 70);
            const QString name = QStringLiteral("%1-%2").arg(QString::fromLatin1(display.name),
                                                             QString::fromLatin1(state.name));
            // saveShot's result is OR-ed into failed, so true from it marks the run as failed.
            failed |= saveShot(options, name, shot);
            if (options.check && darkPixels(shot) < 2000) {
                std::printf("%s: the notch is missing\n", qPrintable(name));
                failed = true;
            }
            // It hangs from the top edge, centred on the screen (the picture is the panel's middle,
            // enlarged twice).
            const QRect notch = darkBounds(shot);
            if (options.check &&
                (notch.top() > 1 || std::abs(notch.center().x() + 1 - shot.width() / 2) > 4)) {
                std::printf("%s: the notch spans (%d, %d) %dx%d, not the top centre\n", qPrintable(name),
                            notch.x(), notch.y(), notch.width(), notch.height());
                failed = true;
            }
            // Hidden, with 1000 virtual ms and 900 real ms passed, so the next state is shown from
            // scratch.
            controller.hide();
            parts.clock.advance(1000);
            pause(900);
        }
    }

    // The two cancel toasts, raised as the pipeline raises them: one Undo button, drawn alike.
    parts.screens.setScreens({SimScreenService::plainScreen("monitor", QRect(0, 0, 1512, 982), 0)});
    QList<NewToastPanel*> cancelToasts;
    // Only showToast and undoCancel are given. The deprecation and sound callbacks are left empty,
    // since only showUndoToast is called here.
    RecordingGate gate({.isVersionDeprecated = {},
                        .playRefusalSound = {},
                        .showToast =
                            [&](const QString& title, const QString& text, NewBarToastType type,
                                double seconds, ToastButtonView button) {
                                cancelToasts.append(
                                    toasts.presentToast(title, text, type, seconds, std::move(button)));
                            },
                        .undoCancel = [] {}});
    gate.showUndoToast(QStringLiteral("Recording cancelled"));
    gate.showUndoToast(QStringLiteral("Transcription cancelled"));
    pause(1200);
    QList<QRectF> undoBoxes;
    for (NewToastPanel* toast : cancelToasts) {
        // The first toast that yields a box is named as the recording one. Later ones get the
        // transcription name.
        const bool recording = undoBoxes.isEmpty();
        const QString name =
            recording ? QStringLiteral("cancel-toast") : QStringLiteral("cancel-toast-transcription");
        failed |= saveShot(options, name, onDesktop(toast->grabWindow()));
        if (options.check) failed |= checkToastCard(name, toast) != 0;
        auto* undo = toast->content()->findChild<QQuickItem*>(QStringLiteral("undoButton"));
        auto* card = toast->content()->findChild<QQuickItem*>(QStringLiteral("card"));
        if (!undo || !card) {
            std::printf("%s: no Undo button\n", qPrintable(name));
            failed = true;
            continue;
        }
        // The button's box is mapped into its card's coordinates, so the two toasts compare
        // regardless of where their windows sit.
        undoBoxes.append(undo->mapRectToItem(card, QRectF(0, 0, undo->width(), undo->height())));
    }
    // Exactly two boxes must exist and be identical.
    if (options.check && (undoBoxes.size() != 2 || undoBoxes.first() != undoBoxes.last())) {
        std::printf("the cancel toasts draw Undo differently\n");
        failed = true;
    }

    std::printf("screenshots in %s\n", qPrintable(options.outDir));
    // The exit status is 1 if any shot, check or lookup failed.
    return failed ? 1 : 0;
}
