// The hotkey panel walked from the keyboard on a real X display with the real keyboard tap, judged
// by the window's picture as the dashboard's walk is: every stop shows its ring; the recorder keeps
// its ring while it records (the tap holds the whole keyboard then) and after a key is recorded;
// Escape while recording cancels the recording and leaves the panel open; Escape afterwards closes
// the panel and gives focus back to "Change Bindings". Runs only where Qt draws on X (under Xvfb).
#include "app/DashboardPagesFixture.h"
#include "app/FocusRingJudge.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/HotkeyRecorderModel.h"
#include "platform/input/linux/X11InputPlatform.h"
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
    }

    // A key typed on the X display, where the tap sees it (QTest's keys go to the window only).
    static bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

    // The name of the focused item or its nearest named ancestor.
    static QString focusedName(QQuickWindow& window)
    {
        for (QQuickItem* at = window.activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty()) return at->objectName();
        return QString();
    }

    // Tabs round the open panel once; each stop's ring must be seen whole.
    QStringList walkPanel(QQuickWindow& window, const QString& where)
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

    HotkeyRecorderModel* recorderModel(QQuickItem* recorder)
    {
        return qvariant_cast<HotkeyRecorderModel*>(recorder->property("recorderModel"));
    }
};

TEST_F(HotkeyPanelFocusWalk, TheRecorderShowsItsRingWhileRecordingAndAfterAndEscapeStaysInThePanel)
{
    signIn(1200);
    X11InputPlatform x11(qgetenv("DISPLAY"));
    QStringList toasts;
    HotkeyRecorderHub hub([&] { return x11.createSwallowAllEventTap(); }, nullptr, clock,
                          [&](const QString& title, const QString&) { toasts << title; });
    pages = makePages(hub);

    QQuickWindow window;
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    QQmlComponent hostComponent(&engine);
    hostComponent.setData("import QtQuick\nimport Tarrow.Overlay\n"
                          "Item { z: 10; AlertContentHost { anchors.centerIn: parent } }",
                          QUrl(QStringLiteral("file:///AlertHost.qml")));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(hostComponent.create()));
    ASSERT_TRUE(host) << hostComponent.errorString().toStdString();
    host->setParentItem(window.contentItem());
    host->setSize(QSizeF(964, 651));
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
    ASSERT_TRUE(viewModel);
    viewModel->setSelectedNavigation(QStringLiteral("Settings"));
    pump(20);
    auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
    auto* settings = loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
    ASSERT_TRUE(settings);
    settings->setProperty("selectedTab", QStringLiteral("General"));
    settledGrab(window);
    QQuickItem* opener = findItem(settings, QStringLiteral("changeBindings"));
    ASSERT_TRUE(opener);
    opener->forceActiveFocus(Qt::TabFocusReason);
    pump();
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return alerts->isPresented(); }));
    settledGrab(window);

    QStringList faults = walkPanel(window, QStringLiteral("hotkey panel"));
    QQuickItem* section = findItem(host.get(), QStringLiteral("dictationSection"));
    QQuickItem* recorder = section ? findItem(section, QStringLiteral("recorder")) : nullptr;
    ASSERT_TRUE(recorder);
    QQuickItem* field = findItem(recorder, QStringLiteral("recorderField"));
    HotkeyRecorderModel* model = recorderModel(recorder);
    ASSERT_TRUE(field && model);
    const auto startRecording = [&] {
        field->forceActiveFocus(Qt::TabFocusReason);
        pump();
        QTest::keyClick(&window, Qt::Key_Return);
        return waitUntil([&] { return model->isRecording(); });
    };

    // Recording: the tap holds the keyboard, and the field keeps its ring.
    ASSERT_TRUE(startRecording());
    settledGrab(window);
    faults << ringFaults(window, field, QStringLiteral("recording"));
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
        settledGrab(window);
        if (window.activeFocusItem() != field)
            faults << where + QStringLiteral(": focus on %1, not the recorder").arg(focusedName(window));
        else
            faults << ringFaults(window, field, where);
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
        if (!waitUntil([&] { return !model->isRecording(); })) faults << where + QStringLiteral(": still recording");
        pump(20);
        if (!alerts->isPresented()) {
            faults << where + QStringLiteral(": the panel closed");
            break;
        }
        settledGrab(window);
        if (window.activeFocusItem() != field)
            faults << where + QStringLiteral(": focus on %1, not the recorder").arg(focusedName(window));
        else
            faults << ringFaults(window, field, where);
    }
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Right Ctrl"));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();

    // Not recording, Escape closes the panel and "Change Bindings" has focus again with its ring.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !alerts->isPresented(); }));
    settledGrab(window);
    if (window.activeFocusItem() != opener)
        faults << QStringLiteral("closed: focus on %1, not Change Bindings").arg(focusedName(window));
    else
        faults << ringFaults(window, opener, QStringLiteral("closed"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tarrow::test
