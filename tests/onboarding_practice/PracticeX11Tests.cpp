// The e-mail practice step on a real X desktop (private Xvfb, openbox): the frontmost-window read
// sees the title the step sets and gets the earlier one back when it leaves, and holding Right Ctrl
// (the Fn stand-in, pressed through XTest) on the step runs the practice handlers through the
// X11 keyboard tap.
#include "PracticeFakes.h"
#include "desktop/hotkeys/TranscriptionState.h"
#include "models/AppInfo.h"
#include "overlay/OverlayQml.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"
#include "support/ThirdPartyX11.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include "support/MissingTool.h"
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

class PracticeX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb" || !test::hasPrograms({"openbox", "xdotool", "xprop"}))
            TARROW_MISSING_TOOL() << "needs an X server with openbox and xdotool";
        display = qgetenv("DISPLAY");
        ASSERT_TRUE(wm.start(display));
        registerOnboardingPracticeTypes();
        ClockTimerItem::installClock(engine, realClock);
        files.emplace(AppFileManager::Locations{dir.filePath("data"), dir.filePath("cache"), {}});
        preferences.emplace(*files);
        input.emplace(display);
        monitor.emplace(
            input->createEventTap(), [this] { return currentHotkeys(preferences->preferences()); }, flags,
            clock);
        dictation.emplace(&*monitor);
        dictation->notchExists = true;
        services.emplace(*preferences, *monitor, notifications, *dictation);
        view.emplace(&engine, nullptr);
        view->setTitle(QStringLiteral("TarrowMac"));
        view->resize(700, 720);
        view->show();
        view->requestActivate();
        ASSERT_TRUE(test::waitUntil([&] { return view->isExposed(); }));
    }
    void TearDown() override
    {
        delete page;
        view.reset();
        monitor.reset();
    }
    std::optional<QString> frontTitle()
    {
        const auto app = workspace->frontmostApplication();
        return app ? app->windowTitle : std::nullopt;
    }

    QByteArray display;
    test::Openbox wm;
    QTemporaryDir dir;
    VirtualClock clock;
    SystemClock realClock; // the editor takes the focus in real time
    std::optional<AppFileManager> files;
    std::optional<UserPreferences> preferences;
    NotificationCenter notifications;
    TranscriptionState flags;
    std::optional<X11InputPlatform> input;
    std::optional<KeyMonitor> monitor;
    std::optional<test::FakePracticeDictation> dictation;
    std::optional<PracticeStepServices> services;
    QQmlEngine engine;
    CompositingWatch compositing;
    // The overlay's types and import path, as on the application's engine.
    OverlayQml overlay{engine, compositing};
    std::optional<QQuickView> view;
    std::optional<X11Workspace> workspace;
    QPointer<QQuickItem> page;
};

TEST_F(PracticeX11Test, EmailStepTitleIsWhatTheFrontmostReadSeesAndRightCtrlDictates)
{
    workspace.emplace(display);
    ASSERT_TRUE(test::waitUntil([&] { return frontTitle() == QStringLiteral("TarrowMac"); }, 10000));

    // Built first, then placed in the window, as a page the flow creates.
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/Tarrow/OnboardingPractice/EmailDictationView.qml")));
    page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("services"), QVariant::fromValue<QObject*>(&*services)}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    page->setParentItem(view->contentItem());
    page->setSize(view->size());

    ASSERT_TRUE(
        test::waitUntil([&] { return frontTitle() == QStringLiteral("New Email Composition"); }, 10000));
    AppInfo front;
    front.appName = QStringLiteral("TarrowMac");
    front.windowTitle = *frontTitle();
    EXPECT_TRUE(front.isEmailApp());

    // XTest holds Right Ctrl, which plays Fn here; the practice handlers queue start and stop.
    ASSERT_TRUE(test::runX11Client(display, QStringLiteral("xdotool"), {"keydown", "Control_R"}));
    ASSERT_TRUE(test::waitUntil([&] { return dictation->log.contains("start"); }, 5000));
    clock.advance(1000);
    ASSERT_TRUE(test::runX11Client(display, QStringLiteral("xdotool"), {"keyup", "Control_R"}));
    ASSERT_TRUE(test::waitUntil([&] { return dictation->log.contains("stop"); }, 5000));
    EXPECT_EQ(dictation->log, (QStringList{"makeNotch", "start", "stop"}));

    delete page;
    ASSERT_TRUE(test::waitUntil([&] { return frontTitle() == QStringLiteral("TarrowMac"); }, 10000));
}

} // namespace
} // namespace tarrow
