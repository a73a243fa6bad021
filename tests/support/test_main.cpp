// Shared main of every GoogleTest executable: a private HOME and XDG folders per run (no test ever
// touches the real user's files), a Qt application so event loops, timers and QML work, and no
// death by SIGPIPE.
#include "BrokenPipes.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tarrow::test::reportBrokenPipesAsErrors();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarrow-test-XXXXXX"));
    if (home.isValid()) {
        const QByteArray root = home.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        if (!qEnvironmentVariableIsSet("TARROW_KEEP_RUNTIME_DIR")) {
            QDir().mkpath(home.path() + QStringLiteral("/runtime"));
            QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", root + "/runtime");
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
