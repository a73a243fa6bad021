// The dashboard shell: page selection, announcement banner and the overlay queue's timing.
#include "DashboardFixture.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/OverlayQueue.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>
#include <set>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Only an exact, case-sensitive match of one of the five page names is kept. Different case, a
// leading space, the empty string and unknown names all fall back to Home.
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
    // The model starts on Home with showAnnouncement already true, but the banner also needs an
    // announcement before it is visible.
    DashboardViewModel model(*session);
    EXPECT_EQ(model.selectedNavigation(), QStringLiteral("Home"));
    EXPECT_TRUE(model.showAnnouncement());
    EXPECT_FALSE(model.bannerVisible()) << "no announcement, no banner";

    session->setAnnouncement(
        Announcement{QStringLiteral("Maintenance **tonight**"), AnnouncementSeverity::warning});
    EXPECT_TRUE(model.bannerVisible());
    EXPECT_EQ(model.bannerColor(), DashboardViewModel::severityColor(int(AnnouncementSeverity::warning)));

    // Closing hides the banner only; the session's announcement stays.
    model.closeAnnouncement();
    EXPECT_FALSE(model.bannerVisible());
    EXPECT_TRUE(session->announcement().has_value()) << "closing keeps the announcement";

    // The same announcement assigned again brings the banner back.
    session->setAnnouncement(session->announcement());
    EXPECT_TRUE(model.bannerVisible());

    model.closeAnnouncement();
    // An empty assignment does not reopen anything, so showAnnouncement stays false after the
    // close.
    session->setAnnouncement(std::nullopt);
    EXPECT_FALSE(model.showAnnouncement()) << "an absent value changes nothing";
}

TEST(DashboardBannerColours, OnePerSeverity)
{
    // Four distinct RGB values in the set prove that no two severities share a colour.
    const std::set<QRgb> colours{DashboardViewModel::severityColor(int(AnnouncementSeverity::info)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::warning)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::error)).rgb(),
                                 DashboardViewModel::severityColor(int(AnnouncementSeverity::success)).rgb()};
    EXPECT_EQ(colours.size(), 4u);
    const QColor red = DashboardViewModel::severityColor(int(AnnouncementSeverity::error));
    const QColor green = DashboardViewModel::severityColor(int(AnnouncementSeverity::success));
    const QColor blue = DashboardViewModel::severityColor(int(AnnouncementSeverity::info));
    const QColor orange = DashboardViewModel::severityColor(int(AnnouncementSeverity::warning));
    EXPECT_GT(red.red(), 2 * std::max(red.green(), red.blue()));
    EXPECT_GT(green.green(), 2 * std::max(green.red(), green.blue()));
    EXPECT_GT(blue.blue(), 2 * std::max(blue.red(), blue.green()));
    EXPECT_TRUE(orange.red() > orange.green() && orange.green() > orange.blue());
    // The banner's text is white at 13 pixels: WCAG's 4.5:1 on every severity.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const QColor& c : {red, green, blue, orange})
        EXPECT_GE(1.05 / (luminance(c) + 0.05), 4.5) << c.name().toStdString();
}

// A link reads as a link in the message's own white, not as a highlighted selection.
TEST_F(DashboardBanner, LinksAreUnderlinedInTheMessageColourWithoutAGround)
{
    DashboardViewModel model(*session);
    session->setAnnouncement(Announcement{QStringLiteral("New version. [Read more](https://tarrow.app/news)"),
                                          AnnouncementSeverity::info});
    QTextDocument document;
    // The markdown link in the announcement text has to come out as an anchor in this HTML,
    // coloured with the colour passed in.
    document.setHtml(model.announcementHtml(Qt::white));
    bool sawLink = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) continue;
            sawLink = true;
            EXPECT_EQ(it.fragment().text(), QStringLiteral("Read more"));
            EXPECT_EQ(format.foreground().color(), QColor(Qt::white));
            EXPECT_EQ(format.background().style(), Qt::NoBrush);
            EXPECT_TRUE(format.fontUnderline());
        }
    // Without this check, a document with no anchor would pass the loop above with nothing tested.
    EXPECT_TRUE(sawLink);
}

// Release notes due for this version, the style-matching introduction not done.
class OverlayQueueTest : public DashboardTest
{
protected:
    // The three components are empty items; tests compare only their addresses. Last seen 1.0.0
    // with an entry for 1.4.2 makes the release notes due. otherOverlay is never given to the
    // queue, so it stands in for another presenter.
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
        // The queue receives its two overlays through Qt properties.
        queue->setProperty("personalizationOverlay", QVariant::fromValue(&introOverlay));
    }

    // Returns the presented component, or null while nothing is presented.
    QQmlComponent* shown() const { return alerts->isPresented() ? alerts->content() : nullptr; }

    QQmlEngine engine;
    QQmlComponent changelogOverlay{&engine};
    QQmlComponent introOverlay{&engine};
    QQmlComponent otherOverlay{&engine};
    std::unique_ptr<OverlayQueue> queue;
};

// The introduction comes second because personalisation onboarding has not been completed in this
// fixture. Nothing is shown at 299 ms; the notes appear at 300 ms.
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

// Marking 1.4.2 seen leaves only the introduction due. Notes queued while it is shown wait for the
// dismissal, even through 5 s.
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

// With both the notes and the introduction already done, only the notes enqueued by hand are
// pending. The queue's busy flag is cleared 300 ms after a dismissal the queue did not cause.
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

// Two appearances give a count of 2, not 4: a second call rebuilds the pending list rather than
// appending to it.
TEST_F(OverlayQueueTest, EachAppearanceRebuildsTheQueue)
{
    queue->dashboardAppeared();
    queue->dashboardAppeared();
    EXPECT_EQ(queue->pendingCount(), 2) << "release notes were taken, then queued anew with the introduction";
}

} // namespace

namespace {

// Notes that become due while the introduction is shown wait behind it, even through a full
// second, and go up 600 ms after its dismissal.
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
