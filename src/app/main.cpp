#include "app/AppStartup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TarrowMac"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARROW_APP_VERSION));

    QQmlApplicationEngine engine;
    tarrow::AppStartup::createSharedServices(engine);

    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tarrow/App/Main.qml")));
    return app.exec();
}
