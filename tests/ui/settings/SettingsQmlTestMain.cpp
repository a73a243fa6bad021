// Qt Quick Test runner for the settings pages: the harness is a singleton of the test-only module
// "SettingsTest".
#include "SettingsHarness.h"
#include "overlay/AlertController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)

// The overlay module has no plugin: its types register by hand.
void qml_register_types_Tarrow_Overlay();

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        static const bool overlay = (qml_register_types_Tarrow_Overlay(), true);
        Q_UNUSED(overlay);
        // The pages' alert host runs its exit in real time.
        static tarrow::SystemClock clock;
        tarrow::AlertController::install(
            *engine, *new tarrow::AlertController(clock, tarrow::NotificationCenter::shared(), engine));
        static tarrow::test::SettingsHarness harness;
        qmlRegisterSingletonInstance("SettingsTest", 1, 0, "Harness", &harness);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tarrow_settings_qml, Setup)

#include "SettingsQmlTestMain.moc"
