// The hotkey panel walked from the keyboard on a real X display with the real keyboard tap, judged
// by the window's picture as the dashboard's walk is: every stop shows its ring; the recorder keeps
// its ring while it records (the tap holds the whole keyboard then) and after a key is recorded;
// Escape while recording cancels the recording and leaves the panel open; Escape afterwards closes
// the panel and gives focus back to "Change Bindings". Runs only where Qt draws on X (under Xvfb).
#include "app/DashboardPagesFixture.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "support/FocusRingCheck.h"
#include "support/GalleryShots.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

namespace tarrow::test {
namespace {

class HotkeyPanelFocusWalk : public DashboardPagesTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs Qt on an X display (the ctest entry runs it under Xvfb)";
        x11.emplace(qgetenv("DISPLAY"));
        hub = std::make_unique<HotkeyRecorderHub>(
            [this] { return x11->createSwallowAllEventTap(); }, nullptr, clock,
            [this](const QString& title, const QString&) { toasts << title; });
        pages = makePages(*hub);
    }

    void TearDown() override
    {
        host.reset();
        dashboard.reset();
        pages.reset(); // it points at the hub
    }

    // A key typed on the X display, where the tap sees it (QTest's keys go to the window only).
    static bool xdotool(const QStringList& args)
    {
        return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    }

    // The name of the focused item or its nearest named ancestor.
    QString focusedName()
    {
        for (QQuickItem* at = window.activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty()) return at->objectName();
        return QString();
    }

    // The signed-in dashboard on Settings › General under the application's alert host, active on
    // the display; the hotkey panel opened by Return on "Change Bindings", which it returns.
    QQuickItem* openPanelFromTheKeyboard()
    {
        signIn(1200);
        dashboard = createDashboard(window);
        QQmlComponent hostComponent(&engine);
        hostComponent.setData("import QtQuick\nimport Tarrow.Overlay\n"
                              "Item { z: 10; AlertContentHost { anchors.centerIn: parent } }",
                              QUrl(QStringLiteral("file:///AlertHost.qml")));
        host.reset(qobject_cast<QQuickItem*>(hostComponent.create()));
        if (!dashboard || !host) return nullptr;
        host->setParentItem(window.contentItem());
        host->setSize(QSizeF(964, 651));
        window.show();
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window)) return nullptr;
        auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
        viewModel->setSelectedNavigation(QStringLiteral("Settings"));
        pump(20);
        auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
        auto* settings = loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
        if (!settings) return nullptr;
        settings->setProperty("selectedTab", QStringLiteral("General"));
        settledGrab(window);
        opener = findItem(settings, QStringLiteral("changeBindings"));
        if (!opener) return nullptr;
        opener->forceActiveFocus(Qt::TabFocusReason);
        pump();
        QTest::keyClick(&window, Qt::Key_Return);
        if (!waitUntil([&] { return alerts->isPresented(); })) return nullptr;
        settledGrab(window);
        return host.get();
    }

    // Tabs round the open panel once; each stop's ring must be seen whole.
    QStringList walkPanel(const QString& where)
    {
        QStringList faults;
        QQuickItem* first = nullptr;
        for (int step = 0; step < 50; ++step) {
            QTest::keyClick(&window, Qt::Key_Tab);
            pump();
            QQuickItem* stop = window.activeFocusItem();
            if (!stop) return faults << where + QStringLiteral(": Tab reaches nothing");
            if (stop == first) return faults;
            if (!first) first = stop;
            faults << ringFaults(window, stop, where);
        }
        return faults << where + QStringLiteral(": Tab never comes round");
    }

    // What is wrong with `control` holding focus with its ring seen.
    QStringList focusFaults(QQuickItem* control, const QString& where)
    {
        settledGrab(window);
        if (window.activeFocusItem() != control)
            return {where +
                    QStringLiteral(": focus on %1, not %2").arg(focusedName(), control->objectName())};
        return ringFaults(window, control, where);
    }

    std::optional<X11InputPlatform> x11;
    std::unique_ptr<HotkeyRecorderHub> hub;
    QStringList toasts;
    QQuickWindow window; // outlives the items it shows
    std::unique_ptr<QQuickItem> dashboard;
    std::unique_ptr<QQuickItem> host;
    QQuickItem* opener = nullptr;
};

TEST_F(HotkeyPanelFocusWalk, TheRecorderShowsItsRingWhileRecordingAndAfterAndEscapeStaysInThePanel)
{
    QQuickItem* panel = openPanelFromTheKeyboard();
    ASSERT_TRUE(panel);
    QStringList faults = walkPanel(QStringLiteral("hotkey panel"));
    QQuickItem* section = findItem(panel, QStringLiteral("dictationSection"));
    QQuickItem* recorder = section ? findItem(section, QStringLiteral("recorder")) : nullptr;
    ASSERT_TRUE(recorder);
    QQuickItem* field = findItem(recorder, QStringLiteral("recorderField"));
    auto* model = qvariant_cast<HotkeyRecorderModel*>(recorder->property("recorderModel"));
    ASSERT_TRUE(field && model);
    const auto startRecording = [&] {
        field->forceActiveFocus(Qt::TabFocusReason);
        pump();
        QTest::keyClick(&window, Qt::Key_Return);
        return waitUntil([&] { return model->isRecording(); });
    };

    // Recording: the tap holds the keyboard, and the field keeps its ring.
    ASSERT_TRUE(startRecording());
    faults << focusFaults(field, QStringLiteral("recording"));
    // A modifier alone, as a keyboard sends it (by keycode): recorded as itself, and the ring
    // stays. Right Ctrl last: the default comes back.
    for (const auto& [key, shown] : {std::pair{"62", "Right Shift"}, std::pair{"105", "Right Ctrl"}}) {
        const QString where = QStringLiteral("recorded ") + QLatin1String(shown);
        if (!model->isRecording()) ASSERT_TRUE(startRecording());
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QLatin1String(key)}));
        EXPECT_TRUE(waitUntil([&] {
            clock.advance(10);
            return !model->isRecording();
        }));
        EXPECT_EQ(field->property("text").toString(), QLatin1String(shown));
        faults << focusFaults(field, where);
    }

    // Escape while recording, from the keyboard the tap holds and from the window: the recording
    // ends, the panel stays, the recorder keeps focus and ring.
    for (const bool throughTheTap : {true, false}) {
        const QString where = throughTheTap ? QStringLiteral("Escape at the tap") : QStringLiteral("Escape");
        if (!startRecording()) {
            faults << where + QStringLiteral(": Return does not start a recording");
            continue;
        }
        if (throughTheTap)
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        if (!waitUntil([&] { return !model->isRecording(); }))
            faults << where + QStringLiteral(": still recording");
        pump(20);
        if (!alerts->isPresented()) {
            faults << where + QStringLiteral(": the panel closed");
            break;
        }
        faults << focusFaults(field, where);
    }
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Right Ctrl"));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();

    // Not recording, Escape closes the panel and "Change Bindings" has focus again with its ring.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !alerts->isPresented(); }));
    faults << focusFaults(opener, QStringLiteral("closed"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tarrow::test
