// The tray under a real X server with a tray host: the icon docks, the menu opens with its entries
// in order, and a picture of it is written to the folder given (for a look).
// Usage: tray_x11_check <output folder>   (exit 0 when every check passes)
#include "app/shell/MenuBarIconSwitch.h"
#include "app/shell/SimUpdater.h"
#include "app/shell/StatusBarModel.h"
#include "app/shell/TrayMenu.h"
#include "platform/foundation/UserDefaults.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <cstdio>

using namespace tarrow;

namespace {
// Counts failed checks; main returns 1 when any check failed.
int failures = 0;
void check(bool ok, const char* what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}
// Pumps the event loop in slices of at most 20 ms until ms have passed or the predicate holds.
// Without a predicate it just waits the full time.
void wait(int ms, const std::function<bool()>& until = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(until && until()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
// The strip at the top of the screen where the tray host docks its icons.
QImage trayStrip()
{
    // Window id 0 grabs the whole screen; only the top 30 pixels across its full width are kept.
    return QApplication::primaryScreen()
        ->grabWindow(0, 0, 0, QApplication::primaryScreen()->size().width(), 30)
        .toImage();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    // Data, cache and temp folders sit in the temporary directory, so the run writes none of the
    // user's real files.
    AppFileManager files({dir.filePath("data"), dir.filePath("cache"), dir.filePath("tmp")});
    UserPreferences prefs(files);

    StatusBarModel::Dependencies deps;
    // Fixed answers: a signed-in user, one named input and the default input active. These produce
    // the entry texts checked below.
    deps.currentUser = [] { return StatusBarModel::SignedInUser{QStringLiteral("Sam"), 1234}; };
    deps.availableInputs = [] {
        return std::vector{IdentifiableAudioDevice::fromUID(QStringLiteral("usb-1"))};
    };
    deps.activeInput = [] { return std::optional(IdentifiableAudioDevice::defaultInput()); };
    deps.setInput = [](const IdentifiableAudioDevice&) {};
    deps.deviceName = [](const QString&) -> std::optional<QString> {
        return QStringLiteral("USB Microphone");
    };
    StatusBarModel model(std::move(deps), prefs);
    SimUpdater updater;
    TrayMenu tray(model, updater);

    // Waits up to 5 s for a tray host to appear before the icon is shown.
    wait(5000, [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    check(QSystemTrayIcon::isSystemTrayAvailable(), "a tray host is there");
    tray.setVisible(true);
    wait(3000, [&] { return tray.isVisible(); });
    check(tray.isVisible(), "the icon is shown");

    QStringList texts;
    QMenu* menu = tray.menu();
    menu->popup(QPoint(100, 100));
    wait(2000, [&] { return menu->isVisible(); });
    check(menu->isVisible(), "the menu opens");
    // Separators are skipped, so only labelled entries are compared.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    check(texts == QStringList({"Hello, Sam", "Words dictated: 1234", "Microphone: Auto Detect",
                                "Language: English 🇺🇸", "Paste Previous Transcript", "Open Dashboard",
                                "Check for Updates\u2026", "Quit Tarrow"}),
          "the entries in their order");
    if (!texts.isEmpty()) std::printf("     %s\n", qPrintable(texts.join(QStringLiteral(" | "))));
    wait(300);
    // A 600×400 capture of the screen's top-left corner, where the menu was opened at (100, 100),
    // saved for a visual check.
    QApplication::primaryScreen()->grabWindow(0, 0, 0, 600, 400).save(out + QStringLiteral("/tray-menu.png"));
    menu->hide();

    updater.setCanCheck(false);
    // The menu reflects the updater state only after a rebuild, so the rebuild follows
    // setCanCheck.
    tray.rebuild();
    bool disabled = false;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Check for Updates"))) disabled = !action->isEnabled();
    check(disabled, "the update check is disabled while one runs");

    // The "showMenuBarIcon" default followed while running: the icon leaves the tray and comes back.
    UserDefaults defaults(dir.filePath("config/defaults.conf"));
    MenuBarIconSwitch iconSwitch(defaults);
    // Each change of the default drives the tray's visibility directly.
    QObject::connect(&iconSwitch, &MenuBarIconSwitch::changed, &tray, &TrayMenu::setVisible);
    wait(300);
    const QImage withIcon = trayStrip();
    defaults.setValue(MenuBarIconSwitch::key, false);
    wait(3000, [&] { return !tray.isVisible(); });
    // The extra 800 ms gives the tray host time to redraw before the strip is captured and
    // compared.
    wait(800);
    const QImage withoutIcon = trayStrip();
    check(!tray.isVisible() && withoutIcon != withIcon, "switched off, the icon leaves the tray");
    withoutIcon.save(out + QStringLiteral("/tray-icon-off.png"));
    defaults.setValue(MenuBarIconSwitch::key, true);
    wait(3000, [&] { return tray.isVisible(); });
    wait(800);
    check(tray.isVisible() && trayStrip() != withoutIcon, "switched on again, it comes back");
    return failures ? 1 : 0;
}
