// The tutorial as the application wires it: "Start Now!" on the final screen completes onboarding
// through the hook src/app sets, the recording notch gets the hotkey back, and the panel that comes
// up closes by Done, by a click on its dimmed backdrop and by itself 30 s later on the clock.
// The shared test main makes a QGuiApplication; with the widgets module's define QtTest's mouse
// helpers would treat it as a QApplication (undefined behaviour the sanitizer reports).
#undef QT_WIDGETS_LIB
#include "app/DictationWiring.h"
#include "app/PracticeWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/ToastBridge.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/sim/SimScreenService.h"
#include "preferences/OnboardingPreferences.h"
#include "support/TestHelpers.h"
#include "ui/onboarding/practice/NotchTutorialPanel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)

namespace tarrow::test {
namespace {

// The application's wiring, made once per process (as the application makes it once) on a sim
// screen, its pages and tutorial on a virtual clock.
SimScreenService& appScreens()
{
    // Tests run on the sim platform: the application's screens are the sim backend's.
    return dynamic_cast<SimScreenService&>(shared<ScreenService>());
}

QQmlEngine& appEngine()
{
    static QQmlEngine* engine = new QQmlEngine(QCoreApplication::instance());
    return *engine;
}

VirtualClock& appClock()
{
    static VirtualClock* clock = [] {
        auto* c = new VirtualClock;
        createApplicationToasts(appEngine(), shared<CompositingWatch>(), shared<Clock>(),
                                shared<ScreenService>());
        connectDictation();
        connectOnboardingPractice(appEngine(), *c);
        return c;
    }();
    return *clock;
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// A real mouse click at a point of the window.
void clickAt(QWindow* window, QPointF point)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
}

void clickItem(QQuickItem* item)
{
    ASSERT_TRUE(item);
    clickAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

QList<NotchTutorialPanel*> openPanels()
{
    QList<NotchTutorialPanel*> panels;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* p = qobject_cast<NotchTutorialPanel*>(w); p && !p->closing()) panels << p;
    return panels;
}

class PracticeWiringTest : public ::testing::Test
{
protected:
    PracticeWiringTest() : clock(appClock()) {}
    ~PracticeWiringTest() override
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (qobject_cast<NotchTutorialPanel*>(w)) delete w;
    }

    // Shows the final screen, presses "Start Now!" and returns the tutorial panel it brought up.
    QPointer<NotchTutorialPanel> startNow()
    {
        OnboardingPreferences& onboarding = shared<OnboardingPreferences>();
        onboarding.setCurrentStep(11);
        QQmlComponent component(
            &appEngine(), QUrl(QStringLiteral("qrc:/Tarrow/OnboardingPractice/OnboardingFinalView.qml")));
        finalView.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("onboarding"), QVariant::fromValue(&onboarding)},
             {QStringLiteral("hotkeyText"), QStringLiteral("Fn")}})));
        EXPECT_TRUE(finalView) << component.errorString().toStdString();
        if (!finalView) return nullptr;
        window.resize(1200, 800);
        finalView->setParentItem(window.contentItem());
        finalView->setSize(QSizeF(1200, 800));
        window.show();
        clock.advance(1300);
        clickItem(findItem(finalView.get(), QStringLiteral("startNowButton")));
        EXPECT_TRUE(onboarding.hasCompletedOnboarding());
        EXPECT_TRUE(waitUntil([] { return !openPanels().isEmpty(); }));
        const auto panels = openPanels();
        if (panels.size() != 1) {
            ADD_FAILURE() << panels.size() << " tutorial panels";
            return nullptr;
        }
        QCoreApplication::processEvents(); // placed on the next main-loop turn
        return panels.first();
    }

    static QQuickItem* find(NotchTutorialPanel* panel, const char* name)
    {
        return findItem(panel->contentView(), QString::fromLatin1(name));
    }

    // The page shows at 0.7 s on the clock; the popover's spring runs in real time.
    void showPage(NotchTutorialPanel* panel)
    {
        clock.advance(700);
        QQuickItem* popover = find(panel, "popover");
        ASSERT_TRUE(popover);
        EXPECT_TRUE(waitUntil([popover] { return popover->width() == 350 && popover->height() == 160; }));
    }

    // After the 0.3 s fade the panel is gone.
    void expectGoneAfterFade(QPointer<NotchTutorialPanel>& panel)
    {
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->closing());
        clock.advance(299);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        clock.advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }

    VirtualClock& clock;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> finalView;
};

TEST_F(PracticeWiringTest, StartNowGivesTheHotkeyBackToTheNotchAndShowsTheTutorialOverTheMainScreen)
{
    // What the practice steps leave installed; pressing the hotkey is not needed to tell them apart.
    const auto practicePress = [] {};
    KeyMonitor& monitor = shared<KeyMonitor>();
    monitor.onFunctionKeyPress = practicePress;
    ASSERT_TRUE(monitor.onFunctionKeyPress.target<decltype(practicePress)>());

    QPointer<NotchTutorialPanel> panel = startNow();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(monitor.onFunctionKeyPress);
    EXPECT_FALSE(monitor.onFunctionKeyPress.target<decltype(practicePress)>());

    EXPECT_EQ(panel->stepCount(), 2);
    EXPECT_EQ(panel->duration(), 30);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(appScreens().mainScreen());
    EXPECT_EQ(panel->geometry(), appScreens().mainScreen()->geometry);
    EXPECT_EQ(panel->hotkeyText(), QStringLiteral("Right Ctrl"));
}

TEST_F(PracticeWiringTest, DoneOnTheLastPageClosesTheTutorial)
{
    QPointer<NotchTutorialPanel> panel = startNow();
    ASSERT_TRUE(panel);
    showPage(panel);
    QQuickItem* button = find(panel, "nextButton");
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible());
    clickItem(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Done"));
    EXPECT_FALSE(panel->closing());
    clickItem(button);
    EXPECT_FALSE(panel->timerActive());
    expectGoneAfterFade(panel);
    clock.advance(60000); // the stopped timer never fires on a destroyed panel
}

TEST_F(PracticeWiringTest, AClickOnTheDimmedBackdropClosesTheTutorialAClickOnThePopoverDoesNot)
{
    QPointer<NotchTutorialPanel> panel = startNow();
    ASSERT_TRUE(panel);
    showPage(panel);
    ASSERT_TRUE(find(panel, "backdrop")->isVisible());
    QQuickItem* popover = find(panel, "popover");
    ASSERT_TRUE(popover);
    // The popover's empty left part: neither a button nor the backdrop.
    clickAt(panel, popover->mapToScene(QPointF(20, popover->height() - 20)));
    EXPECT_FALSE(panel->closing());
    clickAt(panel, QPointF(200, 600));
    expectGoneAfterFade(panel);
}

TEST_F(PracticeWiringTest, ClosesByItselfThirtySecondsAfterStartNow)
{
    QPointer<NotchTutorialPanel> panel = startNow();
    ASSERT_TRUE(panel);
    showPage(panel);
    clickItem(find(panel, "nextButton")); // from whichever page is showing
    clock.advance(30000 - 700 - 1);
    EXPECT_FALSE(panel->closing());
    clock.advance(1);
    expectGoneAfterFade(panel);
}

} // namespace
} // namespace tarrow::test
