/*
 * Builds the dashboard from AppDashboard.qml with the settings module's pages for each test. The
 * constructor registers the QML types, installs the fixture's clock and alert controller in the
 * engine, adds the import paths, marks personalization onboarding as done, then builds
 * DashboardModels and DashboardPages over the fixture services. createDashboard passes both
 * objects to the QML as initial properties and sizes the root to a 964×651 window. findItem then
 * searches that visual tree by object name.
 */
#pragma once

// The dashboard as the application hosts it: AppDashboard.qml with the settings module's pages in
// its slots, over the dashboard's fixture services.
#include "app/DashboardPages.h"
#include "ui/dashboard/DashboardFixture.h"
#include "ui/dictionary/FakeGlossaryStores.h"
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"
#include "ui/onboarding/OnboardingHarness.h"
#include "ui/onboarding/practice/ClockTimerItem.h"
#include "ui/onboarding/practice/OnboardingPracticeQml.h"
#include "ui/onboarding/practice/PersonalizationIntro.h"
#include "ui/settings/SettingsHarness.h"

#include "preferences/ConfigManager.h"
#include "ui/dashboard/DashboardModels.h"
#include "ui/dashboard/DashboardViewModel.h"
#include "ui/dashboard/TranscriptsViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

void qml_register_types_Tarrow_Overlay();

namespace tarrow::test {

class DashboardPagesTest : public DashboardTest
{
protected:
    DashboardPagesTest()
    {
        // The application's own module registers its types in the program; here the test does.
        static const bool registered =
            (qml_register_types_Tarrow_Overlay(), registerOnboardingPracticeTypes(),
             qmlRegisterUncreatableType<DashboardPages>("Tarrow.App", 1, 0, "DashboardPages",
                                                        QStringLiteral("Made by the application")),
             true);
        Q_UNUSED(registered);
        ClockTimerItem::installClock(engine, clock);
        AlertController::install(engine, *alerts);
        engine.addImportPath(QStringLiteral(TARROW_QML_DIR));
        engine.addImportPath(QStringLiteral("qrc:/"));
        config = std::make_unique<ConfigManager>(session->backend());
        // Onboarding counts as done, so a dashboard offers no personalization intro until a test
        // clears these preferences.
        PersonalizationPreferencesData done;
        done.hasCompletedPersonalizationOnboarding = true;
        personalization->setPreferences(done);
        // The trailing callbacks ignore their arguments and complete at once, so toasts,
        // transcript hand-offs, error logs and JSON posts have no effect here.
        models = std::make_unique<DashboardModels>(DashboardModels::Services{
            *session, *preferences, *checklist, *changelog, *personalization, *store, glossary, *alerts,
            notifications, pasteboard, analytics, urls, *config, clock, [](const ToastRequest&) {},
            [](TranscriptItem) -> QCoro::Task<> { co_return; }, [](ErrorLogEntry) {},
            [](QString, Json) -> QCoro::Task<> { co_return; },
            QStringLiteral("Debian GNU/Linux 12 (bookworm)")});
        // makePages needs the harness's hotkey hub, so it runs after the models in the constructor
        // body.
        pages = makePages(*harness.hub());
    }

    // The settings module's pages over the fixture's services, recording hotkeys through `hub`.
    std::unique_ptr<DashboardPages> makePages(HotkeyRecorderHub& hub)
    {
        const ToastFunction toast = [](const ToastRequest&) {};
        return std::make_unique<DashboardPages>(DashboardPages::Services{
            SettingsServices{harness.userPreferences(), harness.launchAtLogin(), harness.loginItem(),
                             harness.screenCapture(), *session, store.get(), &harness.microphones(), toast},
            ReferralServices{*session, harness.userPreferences(), harness.pasteboard(), clock,
                             QStringLiteral("https://tarrow.app"), toast,
                             [this](QString email) -> QCoro::Task<std::optional<QString>> {
                                 // Each invited address is appended to invitesSent for tests to
                                 // compare, and the task completes with no value.
                                 invitesSent << email;
                                 co_return std::nullopt;
                             },
                             false},
            harness.personalization(), hub, harness.microphones(), harness.audio(),
            harness.levelRecorders()});
    }

    // The dashboard as AppDashboard.qml builds it, with more initial properties.
    std::unique_ptr<QQuickItem> createDashboard(QQuickWindow& window, QVariantMap properties = {})
    {
        // QVariantMap::insert replaces any same-named key, so a caller cannot override models or
        // pages.
        properties.insert(QStringLiteral("models"), QVariant::fromValue(models.get()));
        properties.insert(QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages.get()));
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TARROW_APP_DASHBOARD_QML)));
        std::unique_ptr<QQuickItem> root(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        // A null root comes back after EXPECT_TRUE has recorded the failure, so callers must
        // ASSERT on it.
        if (!root) return root;
        // The window and the root get the same 964×651 size, so the dashboard fills the window.
        window.resize(964, 651);
        // The root is drawn by the window but stays owned by the returned unique_ptr, so the
        // window must outlive it.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(964, 651));
        return root;
    }

    SettingsHarness harness;
    FakeGlossaryStores glossary;
    QStringList invitesSent; // the addresses the referrals page's invite went to
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<DashboardModels> models;
    std::unique_ptr<DashboardPages> pages;
    QQmlEngine engine;
};

// Through the visual tree: loaded and repeated items are not always QObject children.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // The search is depth-first in child order and returns the first match, so with duplicate
    // names the earliest one wins; `item` must not be null.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    // Gives null when no item in the subtree has the name.
    return nullptr;
}

} // namespace tarrow::test
