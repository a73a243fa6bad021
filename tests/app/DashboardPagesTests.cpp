// The dashboard as the application hosts it: its settings, referrals and style-matching slots
// filled from the pages' models, each page showing real content.
#include "app/DashboardPagesFixture.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DictionaryPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)

namespace tarrow::test {
namespace {

TEST_F(DashboardPagesTest, EachSlotShowsItsPage)
{
    signIn(1200);
    QQuickWindow window; // outlives the dashboard it shows
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TARROW_APP_DASHBOARD_QML)));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("models"), QVariant::fromValue(models.get())},
         {QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages.get())}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* root = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(root);
    // TARROW_DASHBOARD_SHOTS=<folder>: also save a picture of each page, to look at by hand.
    const QString shots = qEnvironmentVariable("TARROW_DASHBOARD_SHOTS");
    window.resize(964, 651);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(964, 651));
    if (!shots.isEmpty()) window.show();
    auto* viewModel = qvariant_cast<DashboardViewModel*>(root->property("viewModel"));
    ASSERT_TRUE(viewModel);
    auto* loader = root->findChild<QQuickItem*>(QStringLiteral("pageLoader"));
    ASSERT_TRUE(loader);

    const std::pair<const char*, const char*> cases[] = {{"Settings", "settingsView"},
                                                         {"Referrals", "referralsView"},
                                                         {"Style Matching", "personalizationView"}};
    for (const auto& [title, name] : cases) {
        SCOPED_TRACE(title);
        viewModel->setSelectedNavigation(QString::fromUtf8(title));
        pump();
        auto* page = qvariant_cast<QQuickItem*>(loader->property("item"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->objectName(), QString::fromUtf8(name));
        EXPECT_GT(page->width(), 0);
        EXPECT_GT(page->height(), 0);
        EXPECT_FALSE(page->childItems().isEmpty());
        if (!shots.isEmpty()) {
            for (int i = 0; i < 20; ++i)
                pump();
            window.grabWindow().save(shots + QLatin1Char('/') + QString::fromUtf8(name) +
                                     QStringLiteral(".png"));
        }
    }
}

void click(QQuickItem* button)
{
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
}

// The dashboard offers the personalization intro exactly while no writing styles were picked;
// finishing its picker records that, saves it and closes the alert, and no later dashboard offers
// it again.
TEST_F(DashboardPagesTest, OffersThePersonalizationIntroUntilItsPickerIsFinished)
{
    signIn(1200);
    PersonalizationIntro intro(*personalization, *alerts);
    OnboardingHarness onboarding(nullptr, personalization.get());
    const QVariantMap wiring{
        {QStringLiteral("intro"), QVariant::fromValue(&intro)},
        {QStringLiteral("onboardingServices"), QVariant::fromValue(onboarding.services())}};
    QQuickWindow window;

    // Already done: nothing is offered.
    {
        auto dashboard = createDashboard(window, wiring);
        ASSERT_TRUE(dashboard);
        pump();
        clock.advance(1000);
        EXPECT_FALSE(alerts->isPresented());
    }

    personalization->setPreferences({});
    auto dashboard = createDashboard(window, wiring);
    ASSERT_TRUE(dashboard);
    auto* slot = qvariant_cast<QQmlComponent*>(dashboard->property("personalizationIntro"));
    ASSERT_TRUE(slot);
    pump();
    clock.advance(299);
    EXPECT_FALSE(alerts->isPresented());
    clock.advance(1);
    ASSERT_TRUE(alerts->isPresented());
    EXPECT_EQ(alerts->content(), slot);

    // Drawn as the alert host draws it: a loader centred in the window, sized by its content.
    QQmlComponent hostComponent(&engine);
    hostComponent.setData("import QtQuick\nLoader { anchors.centerIn: parent }", QUrl());
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(hostComponent.create()));
    ASSERT_TRUE(host) << hostComponent.errorString().toStdString();
    host->setParentItem(window.contentItem());
    host->setProperty("sourceComponent", QVariant::fromValue(alerts->content()));
    auto* wrapper = qvariant_cast<QQuickItem*>(host->property("item"));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->size(), QSizeF(600, 400));

    clock.advance(1100);
    click(findItem(wrapper, QStringLiteral("getStartedButton")));
    pump();
    auto* loader = findItem(wrapper, QStringLiteral("picker"));
    ASSERT_TRUE(loader);
    auto* picker = qvariant_cast<QQuickItem*>(loader->property("item"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->property("totalSteps").toInt(), 4);
    // The picker gets a real size in the host, not the empty one of an unsized item.
    EXPECT_GE(wrapper->width(), 600);
    EXPECT_GE(wrapper->height(), 400);
    EXPECT_EQ(picker->size(), wrapper->size());

    auto* model = qvariant_cast<NewPersonalizationOnboardingViewModel*>(picker->property("viewModel"));
    ASSERT_TRUE(model);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(model->progressNumber(), page);
        const QString key = model->choices().value(1).toMap().value(QStringLiteral("key")).toString();
        pump();
        click(findItem(picker, QStringLiteral("card_") + key));
        EXPECT_TRUE(model->selectedChoice());
        EXPECT_FALSE(personalization->preferences().hasCompletedPersonalizationOnboarding);
        click(findItem(picker, QStringLiteral("nextButton")));
        pump();
    }
    EXPECT_TRUE(personalization->preferences().hasCompletedPersonalizationOnboarding);
    EXPECT_FALSE(personalization->preferences().workMessagingStyle.isEmpty());
    EXPECT_FALSE(alerts->isPresented());
    EXPECT_TRUE(PersonalizationPreferences(*files).preferences().hasCompletedPersonalizationOnboarding);

    // The dismissal releases the queue: nothing else comes up, now or on a later dashboard.
    host.reset();
    clock.advance(1000);
    EXPECT_FALSE(alerts->isPresented());
    dashboard.reset();
    auto again = createDashboard(window, wiring);
    ASSERT_TRUE(again);
    pump();
    clock.advance(1000);
    EXPECT_FALSE(alerts->isPresented());
}

// Home comes back after other pages, with its history, however many pages were visited and
// whatever the garbage collector took meanwhile.
TEST_F(DashboardPagesTest, HomeReopensAfterTheDictionaryAndStyleMatching)
{
    signIn(1200);
    writeTranscripts(25);
    QQuickWindow window;
    auto dashboard = createDashboard(window);
    ASSERT_TRUE(dashboard);
    auto* viewModel = qvariant_cast<DashboardViewModel*>(dashboard->property("viewModel"));
    ASSERT_TRUE(viewModel);
    auto* loader = findItem(dashboard.get(), QStringLiteral("pageLoader"));
    ASSERT_TRUE(loader);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const char* title : {"Dictionary", "Style Matching", "Home"}) {
            viewModel->setSelectedNavigation(QString::fromUtf8(title));
            pump();
            engine.collectGarbage();
            pump();
        }
        auto* page = qvariant_cast<QQuickItem*>(loader->property("item"));
        ASSERT_TRUE(page);
        auto* history = findItem(page, QStringLiteral("transcriptsView"));
        ASSERT_TRUE(history);
        auto* transcripts = qvariant_cast<TranscriptsViewModel*>(history->property("model"));
        ASSERT_TRUE(transcripts);
        EXPECT_EQ(transcripts->transcriptCount(), 25);
        EXPECT_EQ(transcripts->paginatedCount(), 10);
        auto* count = findItem(history, QStringLiteral("countLine"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->property("text").toString(), QStringLiteral("25 transcripts"));
    }
}

} // namespace
} // namespace tarrow::test
