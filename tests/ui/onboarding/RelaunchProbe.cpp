// A stand-in for the installed application in the restart test. "--relaunch <marker>": restart
// through AppRelauncher and quit; "--wait-for-pid <pid>": wait like the app does, then write the
// program path and arguments it was started with into the marker named by the environment.
#include "platform/foundation/Clock.h"
#include "ui/onboarding/AppRelauncher.h"

#include <QCoreApplication>
#include <QFile>

using namespace tarrow;

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool waited = AppRelauncher::waitForPreviousInstance(arguments);
    QCoreApplication app(argc, argv);
    if (arguments.value(1) == QLatin1String("--relaunch")) {
        qputenv("TARROW_PROBE_MARKER", arguments.value(2).toLocal8Bit());
        SystemClock clock;
        int failed = 0;
        AppRelauncher relauncher(
            clock, AppRelauncher::detachedStarter(), [] { QCoreApplication::quit(); },
            [&failed](const QString&, const QString&) { failed = 1; });
        if (!relauncher.relaunch()) return 2;
        return app.exec() + failed;
    }
    if (!waited) return 3;
    QFile marker(qEnvironmentVariable("TARROW_PROBE_MARKER"));
    if (!marker.open(QIODevice::WriteOnly)) return 4;
    marker.write((QCoreApplication::applicationFilePath() + QLatin1Char('\n')).toUtf8());
    for (int i = 1; i < arguments.size(); ++i)
        marker.write((arguments[i] + QLatin1Char('\n')).toUtf8());
    return 0;
}
