#include "app/AppStartup.h"
#include "app/LinkWiring.h"
#include "app/links/LinkHandOff.h"
#include "app/OnboardingWiring.h"
#include "platform/foundation/Logger.h"
#include "ui/onboarding/AppRelauncher.h"
#include "ui/onboarding/OnboardingServices.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    // A relaunch: let the old instance quit first, or it would take this one's links.
    QStringList startArguments;
    for (int i = 0; i < argc; ++i)
        startArguments << QString::fromLocal8Bit(argv[i]);
    tarrow::AppRelauncher::waitForPreviousInstance(startArguments);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TarrowMac"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARROW_APP_VERSION));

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

    QQmlApplicationEngine engine;
    tarrow::AppStartup::createSharedServices(engine);
    tarrow::connectLinkHandling(handOff, links);

    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.setInitialProperties(
        {{QStringLiteral("onboardingServices"), QVariant::fromValue(tarrow::makeOnboardingServices(engine))}});
    engine.load(QUrl(QStringLiteral("qrc:/Tarrow/App/Main.qml")));
    return app.exec();
}
