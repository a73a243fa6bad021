// The dashboard shell: page selection, announcement banner and the overlay queue's timing.
#include "DashboardFixture.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/OverlayQueue.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <set>

using namespace tarrow;
using namespace tarrow::test;

namespace {

TEST(DashboardPages, ExactNamesElseHome)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Home"), QStringLiteral("Home")},
        {QStringLiteral("Settings"), QStringLiteral("Settings")},
        {QStringLiteral("Referrals"), QStringLiteral("Referrals")},
        {QStringLiteral("Dictionary"), QStringLiteral("Dictionary")},
        {QStringLiteral("Style Matching"), QStringLiteral("Style Matching")},
        {QStringLiteral("settings"), QStringLiteral("Home")},
        {QStringLiteral("Style matching"), QStringLiteral("Home")},
        {QStringLiteral(" Home"), QStringLiteral("Home")},
        {QString(), QStringLiteral("Home")},
        {QStringLiteral("Unknown"), QStringLiteral("Home")},
    };
    for (const auto& [selection, page] : cases)
        EXPECT_EQ(DashboardViewModel::pageFor(selection), page) << selection.toStdString();
}

using DashboardBanner = DashboardTest;

TEST_F(DashboardBanner, ShowsOnlyWithAnAnnouncementAndComesBackOnEveryAssignment)
{
    DashboardViewModel model(*session);
    EXPECT_EQ(model.selectedNavigation(), QStringLiteral("Home"));
    EXPECT_TRUE(model.showAnnouncement());
    EXPECT_FALSE(model.bannerVisible()) << "no announcement, no banner";

    session->setAnnouncement(Announcement{QStringLiteral("Maintenance **tonight**"), AnnouncementSeverity::warning});
    EXPECT_TRUE(model.bannerVisible());
    EXPECT_EQ(model.bannerColor(), DashboardViewModel::severityColor(int(AnnouncementSeverity::warning)));

    model.closeAnnouncement();
    EXPECT_FALSE(model.bannerVisible());
    EXPECT_TRUE(session->announcement().has_value()) << "closing keeps the announcement";

    // The same announcement assigned again brings the banner back.
    session->setAnnouncement(session->announcement());
    EXPECT_TRUE(model.bannerVisible());

    model.closeAnnouncement();
    session->setAnnouncement(std::nullopt);
    EXPECT_FALSE(model.showAnnouncement()) << "an absent value changes nothing";
}

TEST(DashboardBannerColours, OnePerSeverity)
{
    const std::set<QRgb> colours{DashboardViewModel::severityColor(int(AnnouncementSeverity::info)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::warning)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::error)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::success)).rgb()};
    EXPECT_EQ(colours.size(), 4u);
    EXPECT_GT(DashboardViewModel::severityColor(int(AnnouncementSeverity::error)).red(), 200);
    EXPECT_GT(DashboardViewModel::severityColor(int(AnnouncementSeverity::success)).green(), 150);
    EXPECT_GT(DashboardViewModel::severityColor(int(AnnouncementSeverity::info)).blue(), 200);
}

// Release notes due for this version, the style-matching introduction not done.
class OverlayQueueTest : public DashboardTest
{
protected:
    void SetUp() override
    {
        changelogOverlay.setData("import QtQuick; Item {}", QUrl());
        introOverlay.setData("import QtQuick; Item {}", QUrl());
        otherOverlay.setData("import QtQuick; Item {}", QUrl());
        ChangelogEntry entry;
        entry.id = 1;
        entry.version = QStringLiteral("1.4.2");
        changelog->markVersionAsSeen(QStringLiteral("1.0.0"));
        changelog->setChangelogEntries({entry});
        pump();
        ASSERT_TRUE(changelog->shouldDisplayChangelog());
        queue = std::make_unique<OverlayQueue>(*alerts, notifications, clock, *changelog, *personalization);
        queue->setProperty("changelogOverlay", QVariant::fromValue(&changelogOverlay));
        queue->setProperty("personalizationOverlay", QVariant::fromValue(&introOverlay));
    }

    QQmlComponent* shown() const { return alerts->isPresented() ? alerts->content() : nullptr; }

    QQmlEngine engine;
    QQmlComponent changelogOverlay{&engine};
    QQmlComponent introOverlay{&engine};
    QQmlComponent otherOverlay{&engine};
    std::unique_ptr<OverlayQueue> queue;
};

TEST_F(OverlayQueueTest, ReleaseNotesFirstThenTheIntroductionAfterTheDismissal)
{
    queue->dashboardAppeared();
    clock.advance(299);
    EXPECT_EQ(shown(), nullptr);
    clock.advance(1);
    EXPECT_EQ(shown(), &changelogOverlay);

    alerts->dismiss();
    // The host posts 0.3 s after hiding, the queue waits another 0.3 s.
    clock.advance(599);
    EXPECT_EQ(shown(), nullptr);
    clock.advance(1);
    EXPECT_EQ(shown(), &introOverlay);
}

TEST_F(OverlayQueueTest, NothingIsPresentedWhileAQueuedOverlayIsShown)
{
    changelog->markVersionAsSeen(QStringLiteral("1.4.2"));
    pump();
    queue->dashboardAppeared();
    clock.advance(300);
    ASSERT_EQ(shown(), &introOverlay);

    queue->enqueue(&changelogOverlay);
    queue->processAlertQueue();
    clock.advance(5000);
    EXPECT_EQ(shown(), &introOverlay) << "the queue waits for the dismissal";

    alerts->dismiss();
    clock.advance(600);
    EXPECT_EQ(shown(), &changelogOverlay);
}

TEST_F(OverlayQueueTest, ADismissalOfAnotherPresenterReleasesTheQueue)
{
    changelog->markVersionAsSeen(QStringLiteral("1.4.2"));
    pump();
    PersonalizationPreferencesData done;
    done.hasCompletedPersonalizationOnboarding = true;
    personalization->setPreferences(done);
    queue->dashboardAppeared();
    // Something else (the bug-report form) goes up and down while the queue is busy.
    queue->enqueue(&changelogOverlay);
    queue->processAlertQueue();
    EXPECT_TRUE(queue->isProcessingQueue());
    clock.advance(300);
    alerts->present(&otherOverlay);
    alerts->dismiss();
    clock.advance(300);
    EXPECT_FALSE(queue->isProcessingQueue());
}

TEST_F(OverlayQueueTest, EachAppearanceRebuildsTheQueue)
{
    queue->dashboardAppeared();
    queue->dashboardAppeared();
    EXPECT_EQ(queue->pendingCount(), 2) << "release notes were taken, then queued anew with the introduction";
}

} // namespace

namespace {

TEST_F(OverlayQueueTest, ReleaseNotesThatBecomeDueLaterGoUpAfterTheShownOverlay)
{
    changelog->markVersionAsSeen(QStringLiteral("1.4.2"));
    pump();
    queue->dashboardAppeared();
    clock.advance(300);
    ASSERT_EQ(shown(), &introOverlay);

    // A newer version's notes arrive while the introduction is up.
    changelog->markVersionAsSeen(QStringLiteral("1.0.0"));
    changelog->checkForChangelog(QStringLiteral("1.4.2"));
    pump();
    ASSERT_TRUE(changelog->shouldDisplayChangelog());
    clock.advance(1000);
    EXPECT_EQ(shown(), &introOverlay);
    alerts->dismiss();
    clock.advance(600);
    EXPECT_EQ(shown(), &changelogOverlay);
}

} // namespace
