// Pictures of every settings tab (with the policy locks), the hotkey, language and microphone
// panels, the three style tabs (and the switch off), and the referrals page (empty and filled from
// the stand-in). Run under a private X server with the GL backend; --check fails on a blank one.
#include "SettingsHarness.h"
#include "StandinProcess.h"
#include "overlay/AlertController.h"
#include "platform/backend/MemorySessionStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "support/GalleryShots.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarrow_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
void qml_register_types_Tarrow_Overlay();

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Spins the event loop in 10 ms slices until the task is ready or ms milliseconds have passed, and
// returns whether it finished.
template <typename T> bool await(QCoro::Task<T>& task, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!task.isReady() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return task.isReady();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    // Runs before the QGuiApplication exists, with the temporary runtime folder the process uses.
    prepareGalleryProcess(runtime);
    QGuiApplication app(argc, argv);
    const GalleryOptions options = galleryOptions(app.arguments());
    // The overlay types are registered by this direct call; the other three plugins come in
    // through Q_IMPORT_QML_PLUGIN.
    qml_register_types_Tarrow_Overlay();

    SettingsHarness harness;
    // QML reaches the harness as the singleton Harness in module SettingsTest 1.0.
    qmlRegisterSingletonInstance("SettingsTest", 1, 0, "Harness", &harness);

    // The referrals page over the stand-in: Alice has referred Bob and Cara (no e-mail address).
    StandinProcess standin;
    std::unique_ptr<BackendClient> backend;
    std::unique_ptr<UserDefaults> defaults;
    LoggingAnalytics analytics;
    LoggingCrashReporter crashReporter;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<ReferralsViewModel> referrals;
    QString error;
    // If StandinProcess does not start, session stays null, so only the filled referrals picture
    // is skipped and the others still run.
    if (standin.start(&error)) {
        BackendConfig config;
        config.baseUrl = standin.baseUrl();
        config.anonKey = StandinProcess::anonKey();
        backend =
            std::make_unique<BackendClient>(config, std::make_unique<MemorySessionStore>(), harness.clock());
        defaults = std::make_unique<UserDefaults>(runtime.filePath(QStringLiteral("defaults.conf")));
        session = std::make_unique<SessionManager>(*backend, *defaults, harness.clock(), analytics,
                                                   crashReporter, QStringLiteral("1.0.0"));
        // Alice signs in, then her user record is fetched, so the referrals page has a referral
        // code and a list to show. The results of both waits are not checked.
        auto signIn = backend->signInWithPassword(QStringLiteral("alice@example.com"),
                                                  QStringLiteral("alice-password-1"));
        await(signIn);
        auto fetch = session->fetchUser(QUuid(QStringLiteral("11111111-1111-4111-8111-111111111111")));
        await(fetch);
    } else {
        std::printf("stand-in not started: %s\n", qPrintable(error));
    }
    SimPasteboard pasteboard;
    // Builds a referrals model for any session; the toast and invite-sender slots are left empty.
    auto makeReferrals = [&](SessionManager& s) {
        ReferralServices services{s,
                                  harness.userPreferences(),
                                  pasteboard,
                                  harness.clock(),
                                  QStringLiteral("https://tarrow.app"),
                                  {},
                                  {},
                                  false};
        return std::make_unique<ReferralsViewModel>(services);
    };

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // A real clock for the alerts, while the harness clock stays virtual.
    SystemClock alertClock; // the alert host's exit runs in real time
    AlertController alerts(alertClock, NotificationCenter::shared());
    AlertController::install(engine, alerts);
    QQuickView view(&engine, nullptr);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TARROW_SETTINGS_GALLERY_QML)));
    // Exit code 2 when the QML root did not load, apart from 1 for failed pictures.
    if (!view.rootObject()) return 2;
    view.show();
    QQuickItem* root = view.rootObject();

    int failures = 0;
    // Waits 400 ms, grabs the whole window, prints each empty panel, and crops to item when one is
    // given. A failure is counted when saveShot returns true, or in check mode when any panel is
    // empty.
    auto shoot = [&](const QString& name, QQuickItem* item = nullptr) {
        pause(400);
        QImage image = view.grabWindow();
        QStringList empty = emptyPanels(view, image);
        // An unknown tab shows no content: that empty slot is what the picture is of.
        if (name == QLatin1String("settings-unknown-tab"))
            empty.removeAll(QStringLiteral("the page region tabContent draws nothing"));
        for (const QString& fault : empty)
            std::printf("  EMPTY PANEL in %s: %s\n", qPrintable(name), qPrintable(fault));
        if (item) {
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            image = image.copy(area.toAlignedRect());
        }
        if (saveShot(options, name, image) || (options.check && !empty.isEmpty())) ++failures;
    };
    auto scene = [&](const QString& name) {
        // Clearing the scene first means that asking for the current scene again still reloads it;
        // the new page is read back from the "current" property.
        root->setProperty("scene", QString());
        root->setProperty("scene", name);
        pause(100);
        return qvariant_cast<QQuickItem*>(root->property("current"));
    };

    const std::pair<const char*, const char*> tabs[] = {{"settings-general", "General"},
                                                        {"settings-privacy", "Privacy"},
                                                        {"settings-audio", "Audio & Mic"},
                                                        {"settings-creators", "Content Creators"},
                                                        {"settings-account", "Account"}};
    // Ada is signed in for the account tab, which shows her address and names; it would be empty
    // for no one.
    UserModel ada;
    // Ada is the session user only while the account tab is shot, and is cleared right after it.
    ada.id = QUuid(QStringLiteral("22222222-2222-4222-8222-222222222222"));
    ada.firstName = QStringLiteral("Ada");
    ada.lastName = QStringLiteral("Lovelace");
    ada.email = QStringLiteral("ada@example.com");
    for (const auto& [name, tab] : tabs) {
        const bool account = QLatin1String(tab) == QLatin1String("Account");
        if (account) harness.session()->setCurrentUser(ada);
        QQuickItem* page = scene(QString::fromLatin1(name));
        page->setProperty("selectedTab", QString::fromUtf8(tab));
        shoot(QString::fromLatin1(name));
        if (account) {
            const auto* model = qvariant_cast<SettingsViewModel*>(root->property("settingsModel"));
            // Checks the model itself, so an account page with no signed-in user fails even
            // without --check.
            if (model->email() != QStringLiteral("ada@example.com") ||
                model->firstName() != QStringLiteral("Ada")) {
                std::printf("%s: the account tab shows no signed-in user\n", name);
                ++failures;
            }
            harness.session()->setCurrentUser(std::nullopt);
        }
    }
    // Locks, a long toast text, and a title that names no tab.
    harness.setTeamPolicy(true, true);
    scene(QStringLiteral("settings"))->setProperty("selectedTab", QStringLiteral("Privacy"));
    shoot(QStringLiteral("settings-privacy-locked"));
    harness.setTeamPolicy(false, false);
    qvariant_cast<SettingsViewModel*>(root->property("settingsModel"))
        ->setCustomToastText(
            QStringLiteral("Dictating live for the stream tonight, say hi in chat! ").repeated(40));
    scene(QStringLiteral("settings"))->setProperty("selectedTab", QStringLiteral("Content Creators"));
    shoot(QStringLiteral("settings-creators-long-text"));
    scene(QStringLiteral("settings"))->setProperty("selectedTab", QStringLiteral("Unknown"));
    shoot(QStringLiteral("settings-unknown-tab"));

    auto* settingsModel = qvariant_cast<SettingsViewModel*>(root->property("settingsModel"));
    // One command-mode hotkey and two hands-free hotkeys are added before the hotkey panel is
    // shot.
    settingsModel->addCommandModeHotkey();
    settingsModel->addHandsFreeHotkey();
    settingsModel->addHandsFreeHotkey();
    pause(50);
    shoot(QStringLiteral("hotkey-panel"), scene(QStringLiteral("hotkeys")));

    // Three states of the language panel: four codes with auto-detect off, auto-detect on, and
    // then no codes at all.
    settingsModel->setSelectedLanguageCodes({"fr", "de", "en-gb", "ja"});
    settingsModel->setIsAutoDetectLanguage(false);
    shoot(QStringLiteral("language-panel"), scene(QStringLiteral("languages")));
    settingsModel->setIsAutoDetectLanguage(true);
    shoot(QStringLiteral("language-panel-auto-detect"), scene(QStringLiteral("languages")));
    settingsModel->setIsAutoDetectLanguage(false);
    settingsModel->setSelectedLanguageCodes({});
    shoot(QStringLiteral("language-panel-empty"), scene(QStringLiteral("languages")));

    QQuickItem* card = scene(QStringLiteral("microphone"));
    // Moving bars: the level test on the selected row, in virtual time.
    for (int i = 0; i < 20; ++i) {
        // Twenty steps of 50 ms virtual time, one second in all, with the level cycling -30, -24,
        // -18, -12 and -6 dB so the bars move.
        harness.setLevel(-30 + (i % 5) * 6);
        harness.advance(50);
        pause(10);
    }
    shoot(QStringLiteral("microphone-card"), card);

    const std::pair<const char*, const char*> styles[] = {
        {"style-casual", "Casual Messages"}, {"style-work", "Work Messages"}, {"style-email", "Email"}};
    for (const auto& [name, tab] : styles) {
        QQuickItem* page = scene(QString::fromLatin1(name));
        qvariant_cast<QObject*>(page->property("viewModel"))
            ->setProperty("selectedTabTitle", QString::fromUtf8(tab));
        // Set after each style tab loads, so every page shows the "excited" work style.
        harness.setStyleKey(QStringLiteral("workMessagingStyle"), QStringLiteral("excited"));
        shoot(QString::fromLatin1(name));
    }
    // Personalization is turned off only for the switch-off picture, then turned back on.
    harness.setPersonalizationEnabled(false);
    scene(QStringLiteral("style-off"));
    shoot(QStringLiteral("style-switch-off"));
    harness.setPersonalizationEnabled(true);

    SessionManager& signedOut = *harness.session();
    // The harness session never signs in, so this model shows the empty referrals page.
    auto empty = makeReferrals(signedOut);
    root->setProperty("referrals", QVariant::fromValue(empty.get()));
    scene(QStringLiteral("referrals-empty"));
    shoot(QStringLiteral("referrals-empty"));
    if (session) {
        referrals = makeReferrals(*session);
        root->setProperty("referrals", QVariant::fromValue(referrals.get()));
        scene(QStringLiteral("referrals"));
        // 1.2 s for the referrals fetch to come back before the picture is taken.
        pause(1200);
        shoot(QStringLiteral("referrals"));
    }
    root->setProperty("scene", QString());
    // The exit code is 0 only if no picture failed.
    return failures == 0 ? 0 : 1;
}
