// Qt Quick Test runner for the sign-in pages: the harness is a singleton of the test-only module
// "AuthTest".
#include "AuthHarness.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_AuthPlugin)

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine*)
    {
        static tarrow::test::AuthHarness harness;
        qmlRegisterSingletonInstance("AuthTest", 1, 0, "Harness", &harness);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tarrow_auth_qml, Setup)

#include "AuthQmlTestMain.moc"
