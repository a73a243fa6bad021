// Tab through every page of the dashboard as the window draws it, and through the panels it opens
// (the alert host's dialogs, the help menu, the microphone picker): each stop must show its focus
// ring in the picture, along all four sides of the control and in a colour that stands out from the
// ground it is drawn on. Return opens a panel as Space does, Escape closes it, and focus comes back
// to the control that opened it.
#include "app/DashboardPagesFixture.h"
#include "app/FocusRingJudge.h"
#include "support/GalleryShots.h"

#include <QSGRendererInterface>
#include <QTest>
#include <functional>

namespace tarrow::test {
namespace {

class DashboardFocusWalk : public DashboardPagesTest
{
protected:
    // Tabs from the window's first stop round to it again; every stop's failure goes in the list.
    QStringList walk(QQuickWindow& window, const QString& where)
    {
        window.contentItem()->forceActiveFocus();
        return walkOn(window, where);
    }

    // Tabs on from where focus is until a stop comes round again; `judge` names each stop's faults.
    QStringList tabRound(QQuickWindow& window, const QString& where,
                         const std::function<QStringList(QQuickItem*)>& judge)
    {
        QStringList faults;
        QQuickItem* first = nullptr;
        for (int step = 0; step < 150; ++step) {
            QTest::keyClick(&window, Qt::Key_Tab);
            pump();
            QQuickItem* stop = window.activeFocusItem();
            if (!stop || stop == window.contentItem())
                return faults << where + QStringLiteral(": Tab reaches nothing");
            if (stop == first) return faults;
            if (!first) first = stop;
            faults << judge(stop);
        }
        return faults << where + QStringLiteral(": Tab never comes round");
    }

    QStringList walkOn(QQuickWindow& window, const QString& where)
    {
        return tabRound(window, where, [&](QQuickItem* stop) {
            seen << stop->objectName();
            return ringFaults(window, stop, where);
        });
    }

    // Whether the ring of `stop`'s control is shown at all: the help menu's card is drawn through a
    // shadow effect, which the software renderer leaves out, so there its rings cannot be seen.
    static QStringList ringShownFaults(QQuickItem* stop, const QString& where)
    {
        QQuickItem* control = ringedControl(stop);
        QQuickItem* ring = control ? ringOf(control) : nullptr;
        if (!ring) return {where + QStringLiteral(": no ring on ") + describe(stop)};
        if (!ring->isVisible()) return {where + QStringLiteral(": ring hidden on ") + describe(control)};
        return {};
    }

    // Tabs round a panel from where focus is; each stop's ring must be seen whole, as on the pages.
    QStringList walkPanel(QQuickWindow& window, const QString& where)
    {
        return tabRound(window, where, [&](QQuickItem* stop) { return ringFaults(window, stop, where); });
    }

    QSet<QString> seen; // the object names of every stop walked
};

TEST_F(DashboardFocusWalk, EveryStopOfEveryPageShowsItsWholeRing)
{
    signIn(1200);
    writeTranscripts(3);
    // The banner's close button is a stop on every page, on the orange of a warning.
    session->setAnnouncement(
        Announcement{QStringLiteral("Maintenance tonight."), AnnouncementSeverity::warning});
    QQuickWindow window; // outlives the dashboard it shows
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    window.show();
    auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
    ASSERT_TRUE(viewModel);
    auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
    ASSERT_TRUE(loader);

    QStringList faults;
    for (const char* title : {"Home", "Dictionary", "Style Matching", "Referrals"}) {
        viewModel->setSelectedNavigation(QString::fromUtf8(title));
        settledGrab(window); // the page's entrance has ended
        faults << walk(window, QString::fromUtf8(title));
    }
    viewModel->setSelectedNavigation(QStringLiteral("Settings"));
    pump(20);
    auto* settings = qvariant_cast<QQuickItem*>(loader->property("item"));
    ASSERT_TRUE(settings);
    for (const QString& tab : settings->property("tabs").toStringList()) {
        settings->setProperty("selectedTab", tab);
        settledGrab(window);
        faults << walk(window, QStringLiteral("Settings › ") + tab);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    for (const char* control :
         {"videoCard", "watchNext", "inviteField", "sendInvite", "deleteAll", "bannerClose"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(control))) << control << " is no Tab stop";
}

// The panels the pages open, each opened from the keyboard by Return on its control: the panel
// opens with a control of its own focused, Tab goes round the panel's controls, every stop with its
// ring, Escape closes it and the control that opened it has focus again with its ring. The help
// menu likewise, though it holds no focus of its own.
TEST_F(DashboardFocusWalk, PanelsOpenedByReturnAreWalkedAndEscapeGivesFocusBack)
{
    signIn(1200);
    writeTranscripts(3);
    QQuickWindow window;
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    // The application's alert host over the dashboard, as the root view has it.
    QQmlComponent hostComponent(&engine);
    hostComponent.setData("import QtQuick\nimport Tarrow.Overlay\n"
                          "Item { z: 10; AlertContentHost { anchors.centerIn: parent } }",
                          QUrl(QStringLiteral("file:///AlertHost.qml")));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(hostComponent.create()));
    ASSERT_TRUE(host) << hostComponent.errorString().toStdString();
    host->setParentItem(window.contentItem());
    host->setSize(QSizeF(964, 651));
    window.show();
    auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
    ASSERT_TRUE(viewModel);
    auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
    ASSERT_TRUE(loader);

    QStringList faults;
    const auto focusedName = [&] {
        QQuickItem* focused = window.activeFocusItem();
        for (QQuickItem* at = focused; at; at = at->parentItem())
            if (!at->objectName().isEmpty()) return at->objectName();
        return QString();
    };
    const auto openWalkAndClose = [&](const QString& where, QQuickItem* opener, const QString& first) {
        if (!opener) {
            faults << where + QStringLiteral(": no control opens it");
            return;
        }
        opener->forceActiveFocus(Qt::TabFocusReason);
        pump();
        QTest::keyClick(&window, Qt::Key_Return);
        if (!waitUntil([&] { return alerts->isPresented(); }, 5000)) {
            faults << where + QStringLiteral(": Return opened nothing");
            return;
        }
        settledGrab(window); // faded in
        if (focusedName() != first)
            faults << where + QStringLiteral(": opens with %1 focused, not %2").arg(focusedName(), first);
        else
            faults << ringFaults(window, window.activeFocusItem(), where + QStringLiteral(" opened"));
        faults << walkPanel(window, where);
        QTest::keyClick(&window, Qt::Key_Escape);
        if (!waitUntil([&] { return !alerts->isPresented(); }, 5000)) {
            faults << where + QStringLiteral(": Escape does not close it");
            alerts->dismiss();
        }
        settledGrab(window);
        if (window.activeFocusItem() != opener)
            faults << where +
                          QStringLiteral(": focus goes to %1, not back to its control").arg(focusedName());
        else
            faults << ringFaults(window, opener, where + QStringLiteral(" closed"));
    };

    viewModel->setSelectedNavigation(QStringLiteral("Home"));
    settledGrab(window);
    QQuickItem* row = findItem(dashboard.get(), QStringLiteral("row 0"));
    openWalkAndClose(QStringLiteral("a row's Delete"),
                     row ? findItem(row, QStringLiteral("delete")) : nullptr, QStringLiteral("cancelDelete"));

    // The help menu: its first item focused with a ring, Tab through its items, Escape closes it.
    const bool softwareRenderer = window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QQuickItem* help = findItem(dashboard.get(), QStringLiteral("helpButton"));
    ASSERT_TRUE(help);
    help->forceActiveFocus(Qt::TabFocusReason);
    pump();
    QTest::keyClick(&window, Qt::Key_Return);
    waitUntil(
        [&] { return viewModel->showHelpOptions() && focusedName().startsWith(QLatin1String("help ")); },
        5000);
    settledGrab(window);
    for (const char* item : {"Help Center", "Report a Bug", "Release Notes", "Join Our Slack!"}) {
        const QString name = QStringLiteral("help ") + QString::fromUtf8(item);
        if (focusedName() != name) {
            faults << QStringLiteral("help menu: %1 focused, not %2").arg(focusedName(), name);
            break;
        }
        faults << (softwareRenderer
                       ? ringShownFaults(window.activeFocusItem(), QStringLiteral("help menu"))
                       : ringFaults(window, window.activeFocusItem(), QStringLiteral("help menu")));
        QTest::keyClick(&window, Qt::Key_Tab);
        pump();
    }
    QQuickItem* firstItem = findItem(dashboard.get(), QStringLiteral("help Help Center"));
    if (firstItem) firstItem->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Escape);
    pump(20);
    if (viewModel->showHelpOptions()) faults << QStringLiteral("help menu: Escape does not close it");
    settledGrab(window);
    if (window.activeFocusItem() != help)
        faults
            << QStringLiteral("help menu: focus goes to %1, not back to the help button").arg(focusedName());
    else
        faults << ringFaults(window, help, QStringLiteral("help menu closed"));

    viewModel->setSelectedNavigation(QStringLiteral("Settings"));
    pump(20);
    auto* settings = qvariant_cast<QQuickItem*>(loader->property("item"));
    ASSERT_TRUE(settings);
    const struct
    {
        const char* tab;
        const char* opener;
        const char* first;
    } panels[] = {{"General", "changeLanguages", "languageSearch"},
                  {"General", "changeBindings", "closeButton"},
                  {"Privacy", "deleteAll", "cancelDelete"},
                  {"Audio & Mic", "microphonePicker", "microphoneRow0"}};
    for (const auto& panel : panels) {
        settings->setProperty("selectedTab", QString::fromUtf8(panel.tab));
        settledGrab(window);
        openWalkAndClose(QString::fromUtf8(panel.opener), findItem(settings, QString::fromUtf8(panel.opener)),
                         QString::fromUtf8(panel.first));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Return in the invite field sends, as the button beside it does.
TEST_F(DashboardFocusWalk, ReturnInTheInviteFieldSendsTheInvite)
{
    signIn(1200);
    QQuickWindow window;
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    window.show();
    qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"))
        ->setSelectedNavigation(QStringLiteral("Referrals"));
    pump(20);
    auto* field = findItem(dashboard.get(), QStringLiteral("inviteField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    for (const char c : std::string_view("eve@example.com"))
        QTest::keyClick(&window, c);
    QTest::keyClick(&window, Qt::Key_Return);
    pump(20);
    EXPECT_EQ(invitesSent, QStringList{QStringLiteral("eve@example.com")});
}

} // namespace
} // namespace tarrow::test
