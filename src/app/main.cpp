#include "app/AppStartup.h"
#include "app/AuthWiring.h"
#include "app/LinkWiring.h"
#include "app/links/LinkHandOff.h"
#include "platform/foundation/Logger.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TarrowMac"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARROW_APP_VERSION));

    // One instance per user: a later start hands its links to the running one and leaves.
    tarrow::LinkHandOff handOff(tarrow::LinkHandOff::defaultSocketPath(), QStringLiteral("tarrow"));
    const QStringList links = tarrow::LinkHandOff::linksFromArguments(QCoreApplication::arguments());
    if (handOff.sendToRunningInstance(links)) return 0;
    if (!handOff.listen()) {
        // Another instance came up at the same moment: try it once more.
        if (handOff.sendToRunningInstance(links)) return 0;
        tarrow::tlog(QStringLiteral("[Links] Running without the link hand-off"));
    }

    QQmlApplicationEngine engine;
    tarrow::AppStartup::createSharedServices(engine);
    tarrow::connectSignInFlow();
    tarrow::connectLinkHandling(handOff, links);

    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tarrow/App/Main.qml")));
    return app.exec();
}
