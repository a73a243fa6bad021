// Pictures of every onboarding page in its states (empty, chosen, uploading, popover, verdicts, key
// pressed, sheets, pill forms), each in a fresh private profile. Run under a private X server with
// the GL backend; --check fails on a blank or missing picture.
#include "onboarding/OnboardingHarness.h"
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "support/GalleryShots.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>

// Renders each onboarding page in a listed state and saves one window picture per state. main
// builds one QML engine with the overlay types, a real clock for the pages' timelines and an alert
// controller, all shared by every shot. For each Shot it makes a new OnboardingHarness and
// QQuickView, moves to the shot's step, runs the optional action on the root item, waits the
// shot's settle time and saves. The click helper emits a visible named item's clicked signal. The
// exit code is 2 when the page QML does not load, 1 when any save reports failure, else 0.
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {

// One picture: the file name, the step the page opens at, an action run once the page shows, and
// the wait before the grab.
struct Shot
{
    QString name;
    // Step 0 leaves the harness at its own first step, since setStep is called only for steps
    // above 0.
    int step;
    // The action receives the shot's harness and the view's root item.
    std::function<void(OnboardingHarness&, QQuickItem&)> before; // may be empty
    // Milliseconds waited after the action; the welcome and final pages use 1500.
    int settleMs = 600;
};

// Depth-first search for the first item with this objectName that is visible; a hidden match is
// passed over, but its children are still searched. A null root gives null.
QQuickItem* visibleChild(QQuickItem* root, const QString& name)
{
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = visibleChild(child, name)) return found;
    return nullptr;
}

// invokeMethod on the signal name emits clicked. A missing item only prints a line and does not
// make the run fail.
void click(QQuickItem& root, const QString& name)
{
    if (QQuickItem* item = visibleChild(&root, name))
        QMetaObject::invokeMethod(item, "clicked");
    else
        std::printf("no visible %s\n", qPrintable(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Kept alive for the whole of main, and handed to prepareGalleryProcess before QGuiApplication
    // exists.
    QTemporaryDir runtime;
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    // options carries the --check switch that saveWindowShot reads.
    const GalleryOptions options = galleryOptions(app.arguments());
    // Registered before any QML is loaded by the views below.
    registerOnboardingPracticeTypes();
    QQmlEngine engine;
    // The overlay's types and import path, as on the application's engine.
    CompositingWatch compositing;
    OverlayQml overlay(engine, compositing);
    SystemClock clock; // the pages' timelines settle in real time between shots
    ClockTimerItem::installClock(engine, clock);
    // Alerts are dismissed after every shot, so one raised by one page does not appear in the next
    // picture.
    AlertController alerts(clock, NotificationCenter::shared());
    AlertController::install(engine, alerts);

    // level(db) makes an action that sets the harness level and then advances the harness 12 times
    // by 50 ms, 600 ms in all.
    auto level = [](double db) {
        return [db](OnboardingHarness& h, QQuickItem&) {
            h.setLevel(db);
            for (int i = 0; i < 12; ++i)
                h.advance(50);
        };
    };
    // Every shot has its own harness and view, so the order of the list carries no state between
    // pictures except through the shared engine and alerts.
    const QList<Shot> shots = {
        {"00-welcome", 0, {}, 1500},
        {"01-picker-empty", 1, {}},
        {"01-picker-chosen", 1, [](auto&, QQuickItem& r) { click(r, "card_casual"); }},
        {"01-picker-email", 1,
         [](auto&, QQuickItem& r) {
             // The formal card is chosen before next is pressed, so the picture shows what follows
             // that choice.
             click(r, "card_formal");
             click(r, "nextButton");
         }},
        {"02-usecase-empty", 2, {}},
        {"02-usecase-chosen", 2, [](auto&, QQuickItem& r) { click(r, "answer_Writing emails"); }},
        {"02-usecase-uploading", 2,
         [](OnboardingHarness& h, QQuickItem& r) {
             // The unreachable sign-in happens before the answer and next, so the page is caught
             // uploading.
             h.signInUnreachableUser();
             click(r, "answer_Writing emails");
             click(r, "nextButton");
         }},
        {"03-source-chosen", 3, [](auto&, QQuickItem& r) { click(r, "answer_Friend/Colleague"); }},
        {"04-data-privacy", 4, {}},
        {"04-data-improve", 4, [](auto&, QQuickItem& r) { click(r, "improveCard"); }},
        {"05-permissions-empty", 5, {}},
        {"05-permissions-granted", 5,
         [](OnboardingHarness& h, QQuickItem& r) {
             // Both grants come before the clicks. Allow is pressed twice, and the harness
             // advances 1000 ms after each press.
             h.grantMicrophone();
             h.trust();
             click(r, "allowButton");
             h.advance(1000);
             click(r, "allowButton");
             h.advance(1000);
         }},
        {"05-permissions-popover", 5, [](auto&, QQuickItem& r) { click(r, "helpLink"); }},
        {"06-microphone-low", 6, {}},
        {"06-microphone-medium", 6, level(-45)},
        {"06-microphone-good", 6, level(-20)},
        {"06-microphone-approved", 6, [](auto&, QQuickItem& r) { click(r, "yesButton"); }},
        {"06-microphone-sheet", 6, [](auto&, QQuickItem& r) { click(r, "changeButton"); }},
        {"07-shortcut-idle", 7, {}},
        {"07-shortcut-pressed", 7, [](OnboardingHarness& h, QQuickItem&) { h.pressKey(63); }},
        {"07-shortcut-sheet", 7, [](auto&, QQuickItem& r) { click(r, "changeButton"); }},
        {"08-languages-none", 8, [](OnboardingHarness& h, QQuickItem&) { h.setLanguages({}, false); }},
        {"08-languages-auto", 8,
         [](OnboardingHarness& h, QQuickItem&) {
             // Two languages with the flag set.
             h.setLanguages({"en", "de"}, true);
         }},
        {"08-languages-more", 8,
         [](OnboardingHarness& h, QQuickItem&) {
             // Five languages with the flag cleared.
             h.setLanguages({"en", "de", "fr", "es", "it"}, false);
         }},
        {"08-languages-chooser", 8, [](auto&, QQuickItem& r) { click(r, "changeButton"); }},
        {"09-practice-email", 9, {}},
        {"10-practice-notes", 10, {}},
        {"11-final", 11, {}, 1500},
    };

    bool failed = false;
    for (const Shot& shot : shots) {
        // A new harness for each shot, so answers and grants from one picture do not carry into
        // the next.
        OnboardingHarness harness;
        if (shot.step > 0) harness.setStep(shot.step);
        QQuickView view(&engine, nullptr);
        // The services object must be an initial property, set before setSource creates the root
        // item.
        view.setInitialProperties({{QStringLiteral("services"), QVariant::fromValue(harness.services())}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(TARROW_ONBOARDING_SHOTS_QML)));
        // A page that fails to load ends the run at once with 2.
        if (!view.rootObject()) return 2;
        view.show();
        // 400 ms lets the page appear before the action runs.
        pause(400);
        if (shot.before) shot.before(harness, *view.rootObject());
        pause(shot.settleMs);
        // saveWindowShot returns true on failure. OR-ing keeps every shot running while one bad
        // picture still fails the run.
        failed |= saveWindowShot(options, shot.name, view);
        // Cleared before the next shot's view is built.
        alerts.dismiss();
        pause(350);
    }
    return failed ? 1 : 0;
}
