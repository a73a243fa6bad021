#include "app/AppShell.h"
#include "app/AppStartup.h"
#include "app/AuthWiring.h"
#include "app/LinkWiring.h"
#include "app/OfflineBackendWiring.h"
#include "app/OnboardingWiring.h"
#include "app/PracticeWiring.h"
#include "app/SharedInstances.h"
#include "app/links/LinkHandOff.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/EmbeddedStandin.h"
#include "app/shell/TerminationSignals.h"
#include "models/Preferences.h"
#include "platform/foundation/Logger.h"
#include "preferences/AppFileManager.h"
#include "ui/onboarding/AppRelauncher.h"
#include "ui/onboarding/OnboardingServices.h"
#include "ui/onboarding/practice/PersonalizationIntro.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)

// The program's pre-initialisation array runs before any library's initialiser: the termination
// handlers are in while Qt's libraries start up.
[[gnu::section(".preinit_array"), gnu::used]] static void (*const installSignalsFirst)(int, char**, char**) =
    [](int, char**, char**) { tarrow::installTerminationSignals(); };

int main(int argc, char* argv[])
{
    // The handlers are in since before the libraries started up; from here a TERM during the
    // synchronous start-up ends the program at once, from the event loop on through its quit path.
    tarrow::watchTerminationDuringStartUp();

    // A relaunch: let the old instance quit first, or it would take this one's links.
    QStringList startArguments;
    for (int i = 0; i < argc; ++i)
        startArguments << QString::fromLocal8Bit(argv[i]);
    tarrow::AppRelauncher::waitForPreviousInstance(startArguments);

    // A widgets application: the tray menu is a QMenu.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarrowMac"));
    QApplication::setApplicationVersion(QStringLiteral(TARROW_APP_VERSION));

    // One instance per user: a later start hands its links to the running one and leaves.
    tarrow::LinkHandOff handOff(tarrow::LinkHandOff::defaultSocketPath(), QStringLiteral("tarrow"));
    const QStringList links = tarrow::LinkHandOff::linksFromArguments(
        tarrow::AppRelauncher::withoutWaitArguments(QCoreApplication::arguments()));
    if (handOff.sendToRunningInstance(links)) return 0;
    if (!handOff.listen()) {
        // Another instance came up at the same moment: try it once more.
        if (handOff.sendToRunningInstance(links)) return 0;
        tarrow::tlog(QStringLiteral("[Links] Running without the link hand-off"));
    }

    // No backend configured: run offline against the local stand-in, before any client reads
    // its settings.
    tarrow::EmbeddedStandin standin(tarrow::EmbeddedStandin::defaultProgram());
    const QString servicesFile = QDir(tarrow::shared<tarrow::AppFileManager>().baseDirectory())
                                     .filePath(QStringLiteral("services.json"));
    if (tarrow::EmbeddedStandin::wanted(servicesFile)) {
        // Offline, a dictation is recognised in time only while it is spoken: streaming is the
        // default (the user's own choice in the settings still wins).
        tarrow::Preferences::setFastTranscriptionDefault(true);
        // What the user builds offline is kept in the application folder.
        standin.setDataFile(tarrow::EmbeddedStandin::defaultDataFile(
            tarrow::shared<tarrow::AppFileManager>().baseDirectory()));
        if (standin.start(tarrow::EmbeddedStandin::startTimeoutMs, tarrow::terminationRequested)) {
            standin.exportSettings();
        } else if (!tarrow::terminationRequested()) {
            tarrow::tlog(QStringLiteral("[Offline] No local backend: ") + standin.error());
            // Nothing configured means nothing hosted either, also without a local backend.
            tarrow::EmbeddedStandin::exportUnreachableSettings();
        }
    }
    // Told to quit before any service exists: there is nothing to end but the backend.
    if (tarrow::terminationRequested()) {
        standin.stop();
        return 0;
    }

    QQmlApplicationEngine engine;
    tarrow::AppShell shell(engine);
    tarrow::AppStartup::createSharedServices(engine, [&shell] { shell.createUpdater(); });
    shell.createRootView();
    tarrow::AppStartup::prepareOverlaysOnceShown(engine, shell.viewModel());
    tarrow::connectSignInFlow();
    tarrow::connectOfflineBackend(standin);
    tarrow::connectLinkHandling(handOff, links);

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    if (!shell.show(
            {{QStringLiteral("onboardingServices"),
              QVariant::fromValue(tarrow::makeOnboardingServices(engine))},
             {QStringLiteral("personalizationIntro"), QVariant::fromValue(&tarrow::personalizationIntro())}}))
        return 1;
    tarrow::AppStartup::releaseWarningsOncePageShown(shell.window());
    // A second start without links asks for the window, also when it was closed to the tray.
    QObject::connect(&handOff, &tarrow::LinkHandOff::activationRequested, &shell.delegate(),
                     &tarrow::AppDelegate::reopen);
    tarrow::AppStartup::restoreSession();
    tarrow::handTerminationToEventLoop();
    const int status = app.exec();
    standin.stop();
    return status;
}
