// Pictures of the second half of onboarding: both practice steps with their sample and with
// dictated text, the chat mock, the final screen, the personalization greeting and its style picker
// on the first of its four steps and on its e-mail page, and the tutorial
// popover collapsed, expanded, on its first page for three shortcut lengths and on its last page
// (grabbed from its own window, as drawn without a compositing manager). Run under a private X
// server with the GL backend; --check fails on a blank picture.
#include "PracticeQmlHarness.h"
#include "overlay/OverlayQml.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "platform/workspace/sim/SimApplicationLauncher.h"
#include "support/GalleryShots.h"
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/NotchTutorial.h"
#include "ui/onboarding/practice/NotchTutorialPanel.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"
#include "ui/onboarding/practice/PopoverShape.h"
#include "ui/settings/PersonalizationStore.h"

#include <QPainter>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <cstdio>

// Renders the practice, final and personalization pages and the notch tutorial popover, saving
// pictures and checking the popover's geometry. One engine gets the overlay types and the
// harness's virtual clock. The show lambda loads each page from the practice resources into a
// single view, replacing the one before it, and settle first advances the virtual clock and then
// waits in real time. The personalization picker is hosted by inline QML that joins the wrapper to
// its view model and store. Tutorial panels are presented for each hotkey setting, grabbed from
// their own window, cut to the popover outline over a desktop picture, and measured against the
// expected sizes.
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Depth-first search for the first item with this objectName, visible or not; item must not be
// null.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Lets timers on the virtual clock and real-time animations run to their end.
void settle(PracticeQmlHarness& harness, int virtualMs = 1500, int realMs = 900)
{
    // The virtual clock goes first so its timers fire, then the real pause lets the animations
    // those timers start run out.
    harness.virtualClock().advance(virtualMs);
    pause(realMs);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());
    registerOnboardingPracticeTypes();

    // Installed as the gallery screen before any panel is placed on it.
    SimScreenService screens;
    setGalleryScreen(screens);
    PracticeQmlHarness harness;
    SimApplicationLauncher launcher;

    QQmlEngine engine;
    CompositingWatch compositing;
    OverlayQml overlay(engine, compositing);
    ClockTimerItem::installClock(engine, harness.virtualClock());
    QQuickView view(&engine, nullptr);
    // White is the background behind the practice pages; it turns grey for the alert-style pages.
    view.setColor(Qt::white);
    // Pages are parented to the content item, not set as the root object, so show also resizes the
    // view itself.
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    bool failed = false;
    // The QPointer turns null when its page is deleted, so a repeated delete page does nothing.
    QPointer<QQuickItem> page;

    // Deletes the previous page, then creates the new one from the practice resources. On error it
    // prints, marks the run failed and returns null, so the caller takes no shots. Page and view
    // get the same size.
    auto show = [&](const QString& file, const QVariantMap& props, QSize size) -> QQuickItem* {
        delete page;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tarrow/OnboardingPractice/") + file));
        page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(props));
        if (!page) {
            std::printf("%s: %s\n", qPrintable(file), qPrintable(component.errorString()));
            failed = true;
            return nullptr;
        }
        page->setParentItem(view.contentItem());
        page->setSize(size);
        view.resize(size);
        view.show();
        settle(harness);
        return page;
    };
    // saveWindowShot returns true on failure.
    auto shot = [&](const QString& name) { failed |= saveWindowShot(options, name, view); };
    // Looks up the holder by name and then its "editor" child. If either is missing the text is
    // not set, but the 300 ms pause still happens.
    auto type = [&](const char* editorHolder, const QString& text) {
        QQuickItem* holder = findItem(page, QString::fromLatin1(editorHolder));
        if (QQuickItem* editor = holder ? findItem(holder, QStringLiteral("editor")) : nullptr)
            editor->setProperty("text", text);
        pause(300);
    };
    // The one services property shared by the three dictation pages.
    const QVariantMap step{{QStringLiteral("services"), QVariant::fromValue(harness.servicesObject())}};

    // Each dictation page is shot with its sample, then again after text is put into the body
    // editor.
    if (show(QStringLiteral("EmailDictationView.qml"), step, {640, 700})) {
        shot(QStringLiteral("practice_email_sample"));
        type("body", QStringLiteral(
                         "Hi Marlo,\n\nThanks for the note. Friday at 3 pm works for me.\n\nBest,\nOsric"));
        shot(QStringLiteral("practice_email_dictated"));
    }
    if (show(QStringLiteral("NoteDictationView.qml"), step, {640, 700})) {
        shot(QStringLiteral("practice_notes_sample"));
        type("body", QStringLiteral("Things for the weekend:\n1. Call the plumber\n2. Return the books"));
        shot(QStringLiteral("practice_notes_dictated"));
    }
    if (show(QStringLiteral("MessageDictationView.qml"), step, {640, 700}))
        shot(QStringLiteral("practice_chat"));
    // The final screen gets the onboarding object, the hotkey text "Fn" and an area of 1200 x 800.
    if (show(QStringLiteral("OnboardingFinalView.qml"),
             {{QStringLiteral("onboarding"), QVariant::fromValue(harness.onboardingObject())},
              {QStringLiteral("hotkeyText"), QStringLiteral("Fn")}},
             {1200, 800}))
        shot(QStringLiteral("final_screen"));
    view.setColor(QColor("#8A8A95")); // the alert host dims the window behind the card
    if (show(QStringLiteral("PersonalizationOnboardingWrapper.qml"),
             {{QStringLiteral("intro"), QVariant::fromValue(harness.introObject())}}, {600, 400}))
        shot(QStringLiteral("intro_greeting"));
    // The greeting page goes before the host is built; page becomes null.
    delete page;
    // "Get Started": the picker on its first page, in the dashboard's alert host over the window.
    {
        // The model and store are parented to the engine, so deleting the host page leaves them
        // alive.
        auto* pickerModel = new NewPersonalizationOnboardingViewModel(harness.personalizationPreferences(),
                                                                      std::nullopt, &engine);
        auto* pickerStore = new PersonalizationStore(harness.personalizationPreferences(), &engine);
        // The inline host centres the wrapper at its implicit size on a grey fill and passes the
        // picker component the model and store.
        QQmlComponent host(&engine);
        host.setData(R"(import QtQuick
import Tarrow.Onboarding
import Tarrow.OnboardingPractice
import Tarrow.Settings
Item {
    id: root
    required property QtObject intro
    required property NewPersonalizationOnboardingViewModel pickerModel
    required property PersonalizationStore pickerStore
    property alias wrapper: wrapper
    Rectangle { anchors.fill: parent; color: "#8A8A95" }
    PersonalizationOnboardingWrapper {
        id: wrapper
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
        intro: root.intro
        picker: Component {
            NewPersonalizationOnboardingView { viewModel: root.pickerModel; store: root.pickerStore }
        }
    }
})",
                     QUrl(QStringLiteral("qrc:/gallery/IntroHost.qml")));
        // The host's required properties must all be given at creation.
        page = qobject_cast<QQuickItem*>(host.createWithInitialProperties(
            {{QStringLiteral("intro"), QVariant::fromValue(harness.introObject())},
             {QStringLiteral("pickerModel"), QVariant::fromValue(pickerModel)},
             {QStringLiteral("pickerStore"), QVariant::fromValue(pickerStore)}}));
        if (!page) {
            std::printf("intro host: %s\n", qPrintable(host.errorString()));
            failed = true;
        } else {
            page->setParentItem(view.contentItem());
            page->setSize({964, 651});
            view.resize(964, 651);
            view.show();
            settle(harness);
            // The wrapper is reached through the host's alias property.
            auto* wrapper = page->property("wrapper").value<QQuickItem*>();
            // Emits clicked on the Get Started button inside the wrapper.
            QMetaObject::invokeMethod(findItem(wrapper, QStringLiteral("getStartedButton")), "clicked");
            settle(harness);
            shot(QStringLiteral("intro_picker"));
            // The e-mail page has the tallest cards: they must fit the card too.
            pickerModel->selectCard(
                pickerModel->choices().value(0).toMap().value(QStringLiteral("key")).toString());
            // Continue after the first choice moves the picker to its e-mail page.
            pickerModel->handleContinue();
            settle(harness);
            shot(QStringLiteral("intro_picker_email"));
        }
        // The host page goes; the model and store stay with the engine.
        delete page;
    }
    // Hidden because the tutorial draws in its own panel window.
    view.hide();

    // The tutorial: the popover's part of the panel, over a light desktop.
    NotchTutorial::Services services{overlay, screens, harness.virtualClock(), launcher,
                                     harness.userPreferences()};
    // Without a compositing manager the window is cut to the popover: the desktop shows around it.
    // The popover hangs centred, 38 below the top edge of the screen: 80 x 80 collapsed, 350 x 160
    // expanded.
    auto checkPopover = [&](NotchTutorialPanel* panel, const QString& name, QSizeF size) {
        // A missing popover always fails the run; a wrong size or place fails it only with
        // --check.
        auto* popover = findItem(panel->contentView(), QStringLiteral("popover"));
        if (!popover) {
            std::printf("%s: no popover\n", qPrintable(name));
            failed = true;
            return;
        }
        // The popover's rectangle in scene coordinates.
        const QRectF r(popover->mapToScene(QPointF(0, 0)), popover->size());
        // Half a pixel of tolerance on each measure.
        const auto near = [](double a, double b) { return std::abs(a - b) <= 0.5; };
        if (!near(r.width(), size.width()) || !near(r.height(), size.height()) || !near(r.top(), 38) ||
            !near(r.center().x(), panel->width() / 2.0)) {
            std::printf("%s: popover %gx%g at (%g, %g), expected %gx%g centred at 38\n", qPrintable(name),
                        r.width(), r.height(), r.x(), r.y(), size.width(), size.height());
            if (options.check) failed = true;
        }
    };
    // Grabs the whole panel window and copies a 440 x 260 strip whose left edge is at 1600 / 2 -
    // 220 = 580. The strip is scaled by the device pixel ratio, so at ratio 2 it is 880 x 520
    // pixels from x 1160.
    auto popoverShot = [&](NotchTutorialPanel* panel, const QString& name) {
        const QImage whole = panel->grabWindow();
        const qreal dpr = whole.devicePixelRatio();
        const QRect area(QPoint(1600 / 2 - 220, 0), QSize(440, 260));
        const QImage part = whole.copy(QRectF(area.topLeft() * dpr, area.size() * dpr).toRect());
        auto* popover =
            qobject_cast<PopoverShape*>(findItem(panel->contentView(), QStringLiteral("popover")));
        // A transparent image the size of the strip, laid on the desktop background, gives the
        // backdrop. The grab is then drawn only inside the popover outline, so every other pixel
        // comes from the desktop.
        QImage none(part.size(), QImage::Format_ARGB32_Premultiplied);
        none.fill(Qt::transparent);
        QImage picture = onDesktop(none);
        {
            QPainter p(&picture);
            // The scene position relative to the strip: a popover at (760, 38) is drawn at (180,
            // 38).
            const QPointF origin = popover->mapToScene(QPointF(0, 0)) - area.topLeft();
            p.setClipPath(popover->outline().translated(origin));
            p.drawImage(0, 0, part);
        }
        failed |= saveShot(options, name, picture);
    };
    // Saves one hotkey, presents a panel with two tutorial steps and lets it run for 200 ms of
    // real time.
    auto present = [&](const QString& hotkeyName, bool modifierOnly, quint16 code) {
        HotkeyData key;
        key.keyCode = code;
        key.keyName = hotkeyName;
        key.isModifierOnlyTrigger = modifierOnly;
        harness.userPreferences().setHotkeyDataArray({key});
        NotchTutorialPanel* panel =
            NotchTutorial::presentPanel(services, {TutorialStep{}, TutorialStep{}}, 30);
        pause(200);
        return panel;
    };
    // The use case is set before any panel is presented.
    harness.userPreferences().update(
        [](Preferences& p) { p.selectedUseCase = QStringLiteral("Writing emails"); });
    // Shot straight after presenting, while the popover is still 80 x 80.
    NotchTutorialPanel* panel = present(QStringLiteral("Fn"), true, HotkeyData::fnKeyCode);
    popoverShot(panel, QStringLiteral("tutorial_collapsed"));
    checkPopover(panel, QStringLiteral("tutorial_collapsed"), QSizeF(80, 80));
    // 300 ms of virtual time plus a real pause, after which the popover is expected at 350 x 160.
    harness.virtualClock().advance(300);
    pause(900);
    popoverShot(panel, QStringLiteral("tutorial_expanded"));
    checkPopover(panel, QStringLiteral("tutorial_expanded"), QSizeF(350, 160));
    // Another 400 ms of virtual time before the first page is shot.
    harness.virtualClock().advance(400);
    pause(300);
    popoverShot(panel, QStringLiteral("tutorial_page1_short"));
    // The same nextButton is later read as the Done button on the second page.
    QMetaObject::invokeMethod(findItem(panel->contentView(), QStringLiteral("nextButton")), "clicked");
    pause(300);
    popoverShot(panel, QStringLiteral("tutorial_page2"));
    // "Done" stands on the line of the app buttons' icons, not below it.
    if (auto* done = findItem(panel->contentView(), QStringLiteral("nextButton")),
        *app = findItem(panel->contentView(), QStringLiteral("app_Gmail"));
        done && app) {
        // The middle of Done is compared with y 12 inside the Gmail button; more than 1.5 apart
        // fails only with --check.
        const qreal doneMiddle = done->mapToScene(QPointF(0, done->height() / 2)).y();
        const qreal iconMiddle = app->mapToScene(QPointF(0, 12)).y();
        if (std::abs(doneMiddle - iconMiddle) > 1.5) {
            std::printf("tutorial_page2: Done at %g, the app icons at %g\n", doneMiddle, iconMiddle);
            if (options.check) failed = true;
        }
    } else {
        std::printf("tutorial_page2: no Done or no app button\n");
        failed = true;
    }
    // The panel is deleted before the next hotkey's panel is presented.
    delete panel;
    // Two more hotkeys for page 1. An empty name means a modifier-only "Right Command" with code
    // 54; otherwise "Space" is a plain key with code 49.
    for (const auto& [name, shotName] :
         {std::pair{QStringLiteral("Space"), QStringLiteral("tutorial_page1_medium")},
          std::pair{QString(), QStringLiteral("tutorial_page1_long")}}) {
        NotchTutorialPanel* p =
            name.isEmpty() ? present(QStringLiteral("Right Command"), true, 54) : present(name, false, 49);
        // 700 ms of virtual time, the 300 plus 400 of the first run, so the popover is expanded
        // and on its first page.
        harness.virtualClock().advance(700);
        pause(900);
        popoverShot(p, shotName);
        checkPopover(p, shotName, QSizeF(350, 160));
        delete p;
    }
    return failed ? 1 : 0;
}
