// The sidebar's model: the saved "Fast Dictation" switch, the updater's state, badges and pages.
#include "DashboardFixture.h"
#include "FakeUpdater.h"
#include "ui/dashboard/SidebarViewModel.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Each test builds its own SidebarViewModel over the fixture's preferences, session, analytics and
// URL opener.
class SidebarTest : public DashboardTest
{
protected:
    std::unique_ptr<SidebarViewModel> make(UpdateCheck* updater)
    {
        // The updater may be null; tests that do not look at updates pass nullptr.
        return std::make_unique<SidebarViewModel>(updater, *preferences, *session, analytics, urls);
    }

    std::optional<bool> savedFastTranscription() const
    {
        // Reads the preferences file itself, so it checks what reached disk rather than the
        // in-memory copy; a missing file, text that does not parse (parse is called without
        // exceptions) or an absent key each give std::nullopt.
        QFile f(preferences->preferencesURL());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        const Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!j.is_object() || !j.contains("fastTranscriptionEnabled")) return std::nullopt;
        return j["fastTranscriptionEnabled"].get<bool>();
    }
};

TEST_F(SidebarTest, FastDictationIsSavedOnEveryWriteAlsoTheSameValue)
{
    auto model = make(nullptr);
    EXPECT_FALSE(model->fastTranscriptionEnabled()) << "a new install starts with the switch off";
    // One call both writes the file and updates the in-memory preferences, as the two checks below
    // show.
    model->setFastTranscriptionEnabled(true);
    EXPECT_EQ(savedFastTranscription(), std::optional<bool>(true));
    EXPECT_TRUE(preferences->preferences().fastTranscriptionEnabled);

    // A write of the same value still saves: remove the file and write again.
    QFile::remove(preferences->preferencesURL());
    model->setFastTranscriptionEnabled(true);
    EXPECT_EQ(savedFastTranscription(), std::optional<bool>(true));

    // The switch's state is read once: a new model picks up the stored value.
    EXPECT_TRUE(make(nullptr)->fastTranscriptionEnabled());
}

TEST_F(SidebarTest, UpdateBannerFollowsTheUpdatersCanCheck)
{
    FakeUpdater updater;
    auto model = make(&updater);
    EXPECT_FALSE(model->canCheckForUpdates());
    // With canCheck false the call must not reach the updater.
    model->checkForUpdates();
    EXPECT_EQ(updater.checks, 0) << "a dimmed banner does nothing";

    // The model follows the updater's later changes, not only its state at construction.
    updater.setCanCheck(true);
    EXPECT_TRUE(model->canCheckForUpdates());
    model->checkForUpdates();
    EXPECT_EQ(updater.checks, 1);

    updater.setCanCheck(false);
    EXPECT_FALSE(model->canCheckForUpdates());

    FakeUpdater ready;
    ready.setCanCheck(true);
    EXPECT_TRUE(make(&ready)->canCheckForUpdates()) << "the initial value arrives before the first draw";
}

TEST_F(SidebarTest, PageListsAffiliateVersionAndBadges)
{
    auto model = make(nullptr);
    auto titles = [](const QVariantList& items) {
        QStringList out;
        for (const auto& i : items)
            out << i.toMap().value(QStringLiteral("title")).toString();
        return out;
    };
    EXPECT_EQ(titles(model->navigationItems()),
              (QStringList{QStringLiteral("Home"), QStringLiteral("Dictionary"),
                           QStringLiteral("Style Matching")}));
    EXPECT_EQ(titles(model->bottomNavigationItems()),
              (QStringList{QStringLiteral("Referrals"), QStringLiteral("Settings")}));
    EXPECT_EQ(model->versionText(), QStringLiteral("v1.4.2"));

    EXPECT_FALSE(model->isAffiliate());
    // A fourth argument of true signs in as an affiliate; setting a null user clears it again.
    signIn(10, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(model->isAffiliate());
    session->setCurrentUser(std::nullopt);
    EXPECT_FALSE(model->isAffiliate());

    // Every click on the phone-edition badge counts.
    model->iosBadgeClicked();
    model->iosBadgeClicked();
    int clicks = 0;
    for (const auto& e : analytics.events())
        clicks += e.name == QStringLiteral("macos_ios_cta_clicked");
    EXPECT_EQ(clicks, 2);
}

} // namespace
