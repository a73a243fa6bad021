// The dashboard as the application hosts it: its settings, referrals and style-matching slots
// filled from the pages' models, each page showing real content.
#include "app/DashboardPages.h"
#include "ui/dashboard/DashboardFixture.h"
#include "ui/dictionary/FakeGlossaryStores.h"
#include "ui/settings/SettingsHarness.h"

#include "preferences/ConfigManager.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/dashboard/DashboardViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DictionaryPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
void qml_register_types_Tarrow_Overlay();

namespace tarrow::test {
namespace {

class DashboardPagesTest : public DashboardTest
{
protected:
    DashboardPagesTest()
    {
        static const bool registered = (qml_register_types_Tarrow_Overlay(), true);
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral(TARROW_QML_DIR));
        engine.addImportPath(QStringLiteral("qrc:/"));
        config = std::make_unique<ConfigManager>(session->backend());
        PersonalizationPreferencesData done;
        done.hasCompletedPersonalizationOnboarding = true;
        personalization->setPreferences(done);
        models = std::make_unique<DashboardModels>(
            DashboardModels::Services{*session, *preferences, *checklist, *changelog, *personalization, *store,
                                      glossary, *alerts, notifications, pasteboard, analytics, urls, *config, clock,
                                      [](const ToastRequest&) {}, [](TranscriptItem) -> QCoro::Task<> { co_return; },
                                      [](ErrorLogEntry) {}, [](QString, Json) -> QCoro::Task<> { co_return; },
                                      QStringLiteral("Debian GNU/Linux 12 (bookworm)")});
        const ToastFunction toast = [](const ToastRequest&) {};
        pages = std::make_unique<DashboardPages>(DashboardPages::Services{
            SettingsServices{harness.userPreferences(), harness.launchAtLogin(), harness.loginItem(),
                             harness.screenCapture(), *session, store.get(), &harness.microphones(), toast},
            ReferralServices{*session, harness.userPreferences(), harness.pasteboard(), clock,
                             QStringLiteral("https://tarrow.app"), toast,
                             [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }},
            harness.personalization(), *harness.hub(), harness.microphones(), harness.audio(),
            harness.levelRecorders()});
    }

    SettingsHarness harness;
    FakeGlossaryStores glossary;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<DashboardModels> models;
    std::unique_ptr<DashboardPages> pages;
    QQmlEngine engine;
};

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

    const std::pair<const char*, const char*> cases[] = {
        {"Settings", "settingsView"}, {"Referrals", "referralsView"}, {"Style Matching", "personalizationView"}};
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
            for (int i = 0; i < 20; ++i) pump();
            window.grabWindow().save(shots + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
        }
    }
}

} // namespace
} // namespace tarrow::test
