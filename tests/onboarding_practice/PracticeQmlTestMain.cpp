// Qt Quick Test runner for the onboarding pages: the harness is the singleton "Harness" of the
// test-only module "PracticeTest"; every page timer runs on its virtual clock.
#include "PracticeQmlHarness.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        tarrow::registerOnboardingPracticeTypes();
        engine->addImportPath(QStringLiteral("qrc:/"));
        static tarrow::test::PracticeQmlHarness harness;
        qmlRegisterSingletonInstance("PracticeTest", 1, 0, "Harness", &harness);
        tarrow::ClockTimerItem::installClock(*engine, harness.virtualClock());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tarrow_onboarding_practice_qml, Setup)

#include "PracticeQmlTestMain.moc"
