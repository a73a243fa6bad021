// Qt Quick Test runner for the recorder field: the harness is a singleton of the test-only module
// "RecorderTest".
#include "RecorderHarness.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine*)
    {
        static tarrow::test::RecorderHarness harness;
        qmlRegisterSingletonInstance("RecorderTest", 1, 0, "Harness", &harness);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tarrow_recorder_qml, Setup)

#include "RecorderQmlTestMain.moc"
