// Qt Quick Test runner for the onboarding pages: each test makes its own harness (a private
// profile over sim backends) through the test-only module "OnboardingTest".
#include "OnboardingHarness.h"
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)

class Harnesses : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QObject* create() { return new tarrow::test::OnboardingHarness(); }
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        tarrow::registerOnboardingPracticeTypes();
        // The overlay's types and import path, as the application has them.
        new tarrow::OverlayQml(*engine, *new tarrow::CompositingWatch(engine), engine);
        // The harnesses' virtual clocks drive the flow; the pages' timelines run in real time.
        static tarrow::SystemClock clock;
        tarrow::ClockTimerItem::installClock(*engine, clock);
        tarrow::AlertController::install(
            *engine, *new tarrow::AlertController(clock, tarrow::NotificationCenter::shared(), engine));
        static Harnesses harnesses;
        qmlRegisterSingletonInstance("OnboardingTest", 1, 0, "Harnesses", &harnesses);
        qmlRegisterUncreatableType<tarrow::test::OnboardingHarness>(
            "OnboardingTest", 1, 0, "OnboardingHarness", QStringLiteral("made by Harnesses"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tarrow_onboarding_qml, Setup)

#include "OnboardingQmlTestMain.moc"
