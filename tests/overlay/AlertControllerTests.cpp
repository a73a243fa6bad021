// The alert host: present replaces at once, dismiss hides at once and clears 0.3 s later unless a
// newer present came in between, and always announces the dismissal.
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class AlertHost : public ::testing::Test
{
protected:
    // The observer registers in the constructor, so each test counts only the dismissals announced
    // while its own fixture exists.
    AlertHost()
    {
        NotificationCenter::shared().addObserver(QString::fromLatin1(Notifications::AlertControllerDismissed),
                                                 &observer, [this](const QVariantMap&) { ++dismissals; });
    }

    // Each view takes observer as its QObject parent, so the components go when the fixture goes.
    QQmlComponent* view() { return new QQmlComponent(&engine, &observer); }

    // Time moves only through clock.advance, so the 0.3 s clear can be checked at exactly 299 and
    // 300 ms.
    VirtualClock clock;
    QQmlEngine engine;
    CompositingWatch compositing;
    // The overlay's types and import path, as on the application's engine.
    OverlayQml overlay{engine, compositing};
    QObject observer;
    int dismissals = 0;
    // Declared last, alerts is built after clock and destroyed before every other member.
    AlertController alerts{clock, NotificationCenter::shared()};
};

TEST_F(AlertHost, PresentShowsAtOnceAndASecondPresentSwapsTheView)
{
    QQmlComponent* first = view();
    QQmlComponent* second = view();
    alerts.present(first);
    EXPECT_TRUE(alerts.isPresented());
    EXPECT_EQ(alerts.content(), first);
    alerts.present(second);
    EXPECT_TRUE(alerts.isPresented());
    EXPECT_EQ(alerts.content(), second);
}

TEST_F(AlertHost, DismissKeepsTheContentForTheExitThenClearsAndAnnounces)
{
    alerts.present(view());
    alerts.dismiss();
    EXPECT_FALSE(alerts.isPresented());
    EXPECT_NE(alerts.content(), nullptr);
    // 299 ms is one short of the 300 ms exit, so the content stays and no dismissal is announced
    // yet.
    clock.advance(299);
    EXPECT_NE(alerts.content(), nullptr);
    EXPECT_EQ(dismissals, 0);
    clock.advance(1);
    EXPECT_EQ(alerts.content(), nullptr);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(AlertHost, APresentDuringTheExitIsNotClearedByTheOlderDismiss)
{
    alerts.present(view());
    alerts.dismiss();
    // The new present comes 100 ms into the exit; advancing 300 more passes the older dismiss's
    // 300 ms mark, which must leave next shown while still counting its announcement.
    clock.advance(100);
    QQmlComponent* next = view();
    alerts.present(next);
    clock.advance(300);
    EXPECT_TRUE(alerts.isPresented());
    EXPECT_EQ(alerts.content(), next);
    EXPECT_EQ(dismissals, 1) << "the dismissal is still announced";
}

TEST_F(AlertHost, EveryDismissAnnouncesItselfEvenWhenIdle)
{
    // With nothing presented, each of the two dismisses still schedules its own announcement, and
    // both fall due by 300 ms.
    alerts.dismiss();
    alerts.dismiss();
    clock.advance(300);
    EXPECT_EQ(dismissals, 2);
    EXPECT_FALSE(alerts.isPresented());
    EXPECT_EQ(alerts.content(), nullptr);
}

// A QML item bound to the AlertController singleton of the engine it is made in.
std::unique_ptr<QObject> alertProbe(QQmlEngine& engine)
{
    // The probe is compiled on the given engine, so AlertController resolves to that engine's
    // installed instance, and the ternary reads false when it resolves to null.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tarrow.Overlay\nQtObject { property bool shown: "
                      "AlertController ? AlertController.isPresented : false }",
                      QUrl::fromLocalFile(QStringLiteral("/alert.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

TEST_F(AlertHost, QmlSeesTheInstanceInstalledOnItsEngine)
{
    AlertController::install(engine, alerts);
    QQmlEngine other;
    OverlayQml otherOverlay{other, compositing};
    AlertController otherAlerts{clock, NotificationCenter::shared()};
    AlertController::install(other, otherAlerts);
    const auto here = alertProbe(engine);
    const auto there = alertProbe(other);
    ASSERT_TRUE(here && there);

    // Only the first engine's probe should follow this present, since each engine sees the
    // controller installed on it.
    alerts.present(view());
    EXPECT_TRUE(here->property("shown").toBool());
    EXPECT_FALSE(there->property("shown").toBool()) << "another engine has its own host";
    // The controller is a fixture member, so the QML engine must not take ownership of it and
    // delete it.
    EXPECT_EQ(QQmlEngine::objectOwnership(&alerts), QQmlEngine::CppOwnership);
}

TEST_F(AlertHost, AnEngineWithoutAnInstalledInstanceHasNone)
{
    const auto probe = alertProbe(engine);
    ASSERT_TRUE(probe);
    // With nothing installed on this engine, create returns null, and the probe then reads as not
    // shown.
    EXPECT_EQ(AlertController::create(&engine, &engine), nullptr);
    EXPECT_FALSE(probe->property("shown").toBool());
}

} // namespace
