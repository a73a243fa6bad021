// The window's pages as the application makes them: by an asynchronous loader, on a real X server,
// with the engine's incubation paced by the window's frames or sliced as on a loaded machine, and
// again after leaving the dashboard for onboarding and coming back. A page made across many turns
// of the event loop gets its Repeaters' rows after its layouts completed; each row must still be
// laid out.
#include "../dashboard/DashboardFixture.h"
#include "../dashboard/FakeUpdater.h"
#include "../dictionary/FakeGlossaryStores.h"
#include "app/shell/ShellQml.h"
#include "onboarding/OnboardingHarness.h"
#include "overlay/AlertController.h"
#include "overlay/OverlayQml.h"
#include "platform/screen/CompositingWatch.h"
#include "preferences/ConfigManager.h"
#include "support/LayoutCheck.h"
#include "support/MissingTool.h"
#include "support/SlowIncubation.h"
#include "support/ThirdPartyX11.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DictionaryPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The window's page slot as the root view has it: one page at a time, each a LazyPage as
// Main.qml hands them in.
constexpr auto kHost = R"(
import QtQuick
import QtQuick.Window
import Tarrow.Shell
FittedWindow {
    id: root
    designWidth: 964; designHeight: 651
    visible: true
    color: "white"
    property url url
    property var properties
    readonly property Item page: slot.item ? slot.item.item : null
    readonly property bool ready: slot.item !== null && slot.item.status === Loader.Ready
    Loader {
        id: slot
        anchors.fill: parent
        sourceComponent: root.url.toString() === "" ? null : lazy
    }
    Component {
        id: lazy
        LazyPage { page: root.url; properties: root.properties }
    }
    function open(url, properties) {
        root.url = ""
        root.properties = properties
        root.url = url
    }
    function close() { root.url = "" }
}
)";

QString describeRect(QRect r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

enum class Pace { windowFrames, loadedMachine };

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// What is wrong with the sidebar's page rows: each below the one before it, none overlapping,
// each as wide as its column and inside the sidebar. Empty when right.
QString sidebarFault(QQuickItem* page)
{
    QQuickItem* sidebar = findItem(page, QStringLiteral("sidebar"));
    if (!sidebar) return QStringLiteral("no sidebar");
    QString fault;
    const QQuickItem* previous = nullptr;
    for (const char* title : {"Home", "Dictionary", "Style Matching", "Referrals", "Settings"}) {
        QQuickItem* row = findItem(sidebar, QStringLiteral("page %1").arg(QString::fromLatin1(title)));
        if (!row) return QStringLiteral("no row %1").arg(QString::fromLatin1(title));
        const QRectF at = row->mapRectToItem(sidebar, QRectF(0, 0, row->width(), row->height()));
        if (qAbs(row->width() - row->parentItem()->width()) > 0.5 || at.left() < 0 ||
            at.bottom() > sidebar->height())
            fault += QStringLiteral("%1 not in the sidebar's column; ").arg(describeItem(row));
        if (previous) {
            const QRectF before =
                previous->mapRectToItem(sidebar, QRectF(0, 0, previous->width(), previous->height()));
            if (at.top() < before.bottom() - 0.5)
                fault += QStringLiteral("%1 not below %2; ").arg(describeItem(row), describeItem(previous));
        }
        previous = row;
    }
    return fault;
}

class PageLoad : public DashboardTest
{
protected:
    void SetUp() override
    {
        registerOnboardingPracticeTypes();
        registerShellQmlTypes();
        signIn(12345, std::vector<qint64>{100, 151});
        models = std::make_unique<DashboardModels>(DashboardModels::Services{
            *session, *preferences, *checklist, *changelog, *personalization, *store, glossary, *alerts,
            notifications, pasteboard, analytics, urls, config, clock, [](const ToastRequest&) {},
            [](TranscriptItem) -> QCoro::Task<> { co_return; }, [](ErrorLogEntry) {},
            [](QString, Json) -> QCoro::Task<> { co_return; },
            QStringLiteral("Debian GNU/Linux 12 (bookworm)")});
    }

    // A window of the application's size over an engine of its own, as at each start.
    void start(Pace pace)
    {
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        if (pace == Pace::loadedMachine) engine->setIncubationController(&slow);
        overlay = std::make_unique<OverlayQml>(*engine, compositing);
        ClockTimerItem::installClock(*engine, clock);
        AlertController::install(*engine, *alerts);
        QQmlComponent host(engine.get());
        host.setData(kHost, QUrl(QStringLiteral("file:///PageLoadHost.qml")));
        window.reset(qobject_cast<QQuickWindow*>(host.create()));
        ASSERT_TRUE(window) << host.errorString().toStdString();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }, 10000));
    }

    QQuickItem* open(const char* url, const QVariantMap& properties)
    {
        QMetaObject::invokeMethod(window.get(), "open", Q_ARG(QVariant, QString::fromLatin1(url)),
                                  Q_ARG(QVariant, properties));
        if (!waitUntil([&] { return window->property("ready").toBool(); }, 30000)) return nullptr;
        return window->property("page").value<QQuickItem*>();
    }

    QQuickItem* openDashboard()
    {
        return open("qrc:/Tarrow/Dashboard/DashboardView.qml",
                    {{QStringLiteral("models"), QVariant::fromValue(models.get())},
                     {QStringLiteral("updater"), QVariant::fromValue<QObject*>(&updater)}});
    }

    // The dashboard's window, once `framed` (its frame is known), lies wholly inside the screen's
    // available area, and the page and every sidebar row inside the window.
    void expectDashboardWhollyOnScreen(const std::function<bool()>& framed = [] { return true; })
    {
        start(Pace::windowFrames);
        QQuickItem* page = openDashboard();
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil(framed, 10000)) << "the window manager gave the window no frame";
        const QRect available = window->screen()->availableGeometry();
        waitUntil([&] { return available.contains(window->frameGeometry()); }, 10000);
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << "frame " << describeRect(window->frameGeometry()).toStdString() << " outside "
            << describeRect(available).toStdString();

        const QRectF inside(0, 0, window->width(), window->height());
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        EXPECT_TRUE(inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(page)))
            << "page " << describeRect(sceneRect(page).toRect()).toStdString() << " in a window of "
            << describeRect(inside.toRect()).toStdString();
        for (const char* title : {"Home", "Dictionary", "Style Matching", "Referrals", "Settings"}) {
            QQuickItem* row = findItem(page, QStringLiteral("page %1").arg(QString::fromLatin1(title)));
            ASSERT_TRUE(row) << title;
            EXPECT_TRUE(inside.contains(sceneRect(row))) << title << " row outside the window";
        }
        window.reset();
    }

    // The layouts get a few frames to settle; one that missed its pass stays wrong for good.
    QString settledSidebarFault(QQuickItem* page)
    {
        waitUntil([&] { return sidebarFault(page).isEmpty(); }, 3000);
        return sidebarFault(page);
    }

    FakeGlossaryStores glossary;
    FakeUpdater updater;
    ConfigManager config{session->backend()};
    std::unique_ptr<DashboardModels> models;
    CompositingWatch compositing;
    SlowIncubation slow;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<OverlayQml> overlay;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(PageLoad, SidebarRowsStackOnEveryStartAndAfterOnboarding)
{
    for (Pace pace : {Pace::windowFrames, Pace::loadedMachine}) {
        SCOPED_TRACE(pace == Pace::windowFrames ? "paced by frames" : "loaded machine");
        start(pace);
        QQuickItem* page = openDashboard();
        ASSERT_TRUE(page);
        EXPECT_EQ(settledSidebarFault(page).toStdString(), "") << "first start";
        EXPECT_EQ(overlappingLayoutChildren(page).join(u'\n').toStdString(), "");

        // Signed out and in again through onboarding: the same engine makes the dashboard again.
        OnboardingHarness onboarding;
        ASSERT_TRUE(open("qrc:/Tarrow/Onboarding/OnboardingView.qml",
                         {{QStringLiteral("services"), QVariant::fromValue(onboarding.services())}}));
        QMetaObject::invokeMethod(window.get(), "close");
        page = openDashboard();
        ASSERT_TRUE(page);
        EXPECT_EQ(settledSidebarFault(page).toStdString(), "") << "after onboarding";
        EXPECT_EQ(overlappingLayoutChildren(page).join(u'\n').toStdString(), "");
        window.reset();
    }
}

// At a scale factor where 964 × 651 points do not fit the screen (2x on 1920x1080, 1.25x on
// 1280x720) the window shrinks, its frame lies wholly inside the screen's available area
// and every sidebar row and the whole page lie inside the window.
TEST_F(PageLoad, TheDashboardWindowLiesWhollyInsideTheScreen)
{
    expectDashboardWhollyOnScreen();
}

// The same under a window manager, whose frame (openbox's title bar) the fit must count. Run in a
// process of its own (see CMakeLists.txt): the window manager starts before the first window.
TEST_F(PageLoad, TheFramedDashboardWindowLiesWhollyInsideTheScreenUnderAWindowManager)
{
    if (!hasPrograms({QStringLiteral("openbox"), QStringLiteral("xprop")}))
        TARROW_MISSING_TOOL() << "no openbox";
    Openbox wm;
    ASSERT_TRUE(wm.start(qgetenv("DISPLAY")));
    expectDashboardWhollyOnScreen([&] { return window->frameMargins().top() > 0; });
    window.reset();
}

// A start in the middle of onboarding makes the saved step's page first, asynchronously.
TEST_F(PageLoad, EachOnboardingStepLaysOutWhenTheFlowResumesOnIt)
{
    start(Pace::loadedMachine);
    for (int step = 0; step <= 11; ++step) {
        SCOPED_TRACE(step);
        OnboardingHarness onboarding;
        if (step > 0) onboarding.setStep(step);
        QQuickItem* page = open("qrc:/Tarrow/Onboarding/OnboardingView.qml",
                                {{QStringLiteral("services"), QVariant::fromValue(onboarding.services())}});
        ASSERT_TRUE(page);
        waitUntil([&] { return overlappingLayoutChildren(page).isEmpty(); }, 2000);
        EXPECT_EQ(overlappingLayoutChildren(page).join(u'\n').toStdString(), "");
        QMetaObject::invokeMethod(window.get(), "close");
    }
}

} // namespace
