// The offline data's warnings as the program raises them at its start: found by the real offline
// backend before the window is up, they must be on screen for their whole time from when the window
// shows its page (however slow the start-up), and not under the announcement's toast that comes
// right after.
#include "StandinProcess.h"
#include "account/SessionManager.h"
#include "app/AppStartup.h"
#include "app/OfflineBackendWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "app/shell/EmbeddedStandin.h"
#include "app/shell/ShellQml.h"
#include "app/shell/ToastBridge.h"
#include "models/Announcement.h"
#include "overlay/AlertController.h"
#include "overlay/NewToastPanel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/ScreenService.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/StoreFixture.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tarrow::test {
namespace {

// The root view's services at a start without a kept session: nothing to ask anyone.
class NoSessionServices final : public AppViewServices
{
public:
    bool sessionStarted() const override { return false; }
    void startSession(const QUuid&) override {}
    QCoro::Task<> endSession() override { co_return; }
    QCoro::Task<bool> userRowExists(QUuid) override { co_return false; }
    QCoro::Task<> refreshSession() override { co_return; }
    QCoro::Task<> loadConfig() override { co_return; }
    void startDictationServices() override {}
    QCoro::Task<> signOut(QString) override { co_return; }
    void showToast(const ToastRequest&) override {}
    QString supportEmail() const override { return {}; }
};

std::string describe(const QHash<QString, qint64>& shown)
{
    QStringList parts;
    for (auto it = shown.begin(); it != shown.end(); ++it)
        parts << QStringLiteral("%1: %2 ms").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral("; ")).toStdString();
}

// The window as Main.qml makes it: the root view with the page it shows, made late (the sign-in
// page's types still compiling on a busy machine) until pageMade.
constexpr char windowQml[] = R"(
import QtQuick
import QtQuick.Window
import Tarrow.Shell
Window {
    id: window
    required property AppViewModel appView
    property bool pageMade: false
    readonly property bool pageShown: view.pageShown
    width: 964
    height: 651
    visible: true
    AppView {
        id: view
        anchors.fill: parent
        viewModel: window.appView
        authPage: Component {
            Loader { active: window.pageMade; sourceComponent: Rectangle { color: "white" } }
        }
    }
}
)";

class OfflineStartWarnings : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The program starts once: its toasts and held warnings are made once per process, as
        // ctest runs each test.
        static bool started = false;
        if (std::exchange(started, true)) GTEST_SKIP() << "one start per process";
        sinceStart.start();
        StoreFixture::SetUp();
        dataFile = EmbeddedStandin::defaultDataFile(dir->filePath("app"));
        createApplicationToasts(engine, shared<CompositingWatch>(), clock, shared<ScreenService>());
        shared<SessionManager>().setToastFunction(overlayToast());
        registerShellQmlTypes();
        AlertController::install(engine, alerts);
        user = std::make_unique<UserPreferences>(*files);
        onboarding = std::make_unique<OnboardingPreferences>(*files, *user);
        rootView = std::make_unique<AppViewModel>(services, *onboarding, clock);
    }
    void TearDown() override { window.reset(); }

    // As main() runs it: the backend starts on the data file, its warnings are wired before the
    // window is up, the window comes, the start-up takes a while (past the overlays' latest
    // warm-up), the root view settles on the sign-in page while that page is still being made; then
    // the page shows and the announcement's toast comes.
    void startTheProgram()
    {
        ASSERT_TRUE(standin.start()) << standin.error().toStdString();
        connectOfflineBackend(standin);
        AppStartup::prepareOverlaysOnceShown(engine, *rootView);
        QQmlComponent component(&engine);
        component.setData(windowQml, QUrl(QStringLiteral("qrc:/OfflineStartWarningsWindow.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("appView"), QVariant::fromValue(rootView.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        AppStartup::releaseWarningsOncePageShown(*window);
        advance(10000);
        EXPECT_TRUE(seen.isEmpty()) << "a toast while the window shows no page is a toast nobody sees";
        rootView->handleAuthEvent(AuthChangeEvent::InitialSession, std::nullopt);
        ASSERT_TRUE(waitUntil([this] {
            advance(stepMs);
            return !rootView->isLoading();
        }));
        while (sinceStart.elapsed() < AppStartup::overlayWarmUpLatestMs + 1000)
            advance(stepMs);
        EXPECT_TRUE(seen.isEmpty()) << "the sign-in page is not made yet";
        window->setProperty("pageMade", true);
        ASSERT_TRUE(waitUntil(
            [this] {
                advance(0);
                return !seen.isEmpty();
            },
            30000))
            << "no warning once the page shows";
        shared<SessionManager>().applyAnnouncement(QStringLiteral("Scheduled maintenance tonight"),
                                                   AnnouncementSeverity::warning, 2);
        advance(stepMs);
    }

    struct Shown
    {
        QHash<QString, qint64> inSight; // shown, not leaving, and no later card over its own
        QHash<QString, qint64> covered;
        QHash<QString, QString> description;
    };
    // How long, in virtual milliseconds over the next 25 s, each toast is on screen.
    Shown timeOnScreen()
    {
        Shown shown;
        for (qint64 at = 0; at < 25000; at += stepMs) {
            advance(stepMs);
            for (qsizetype i = 0; i < seen.size(); ++i) {
                NewToastPanel* panel = seen[i];
                if (!isUp(panel)) continue;
                const QString title = panel->viewModel()->title();
                shown.description[title] = panel->viewModel()->description();
                bool under = false;
                for (qsizetype later = i + 1; later < seen.size(); ++later)
                    under |= isUp(seen[later]) && card(seen[later]).intersects(card(panel));
                (under ? shown.covered : shown.inSight)[title] += stepMs;
            }
        }
        return shown;
    }

    static bool isUp(NewToastPanel* panel)
    {
        return panel && panel->isVisible() && !panel->isClosing() && !panel->viewModel()->isDismissing();
    }
    static QRect card(NewToastPanel* panel)
    {
        constexpr int m = NewToastPanel::margin;
        return panel->geometry().marginsRemoved(QMargins(m, m, m, m));
    }

    // Moves the virtual clock on in steps, noting the toasts in the order they come.
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done <= ms; done += stepMs) {
            clock.advance(std::min(stepMs, ms - done));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* panel = qobject_cast<NewToastPanel*>(w); panel && !seen.contains(panel))
                    seen.append(panel);
            if (done == ms) break;
        }
    }

    static constexpr qint64 stepMs = 250;
    QList<QPointer<NewToastPanel>> seen;

    QElapsedTimer sinceStart;
    QString dataFile;
    VirtualClock clock;
    QQmlEngine engine;
    NotificationCenter notifications;
    AlertController alerts{clock, notifications};
    NoSessionServices services;
    std::unique_ptr<UserPreferences> user;
    std::unique_ptr<OnboardingPreferences> onboarding;
    std::unique_ptr<AppViewModel> rootView;
    std::unique_ptr<QQuickWindow> window;
    EmbeddedStandin standin{StandinProcess::program()};
};

// The user's own row is damaged: the backend sets it aside and makes a new one.
TEST_F(OfflineStartWarnings, RowsSetAsideAreOnScreenForTheirTimeOnceThePageShows)
{
    {
        EmbeddedStandin first(StandinProcess::program());
        first.setDataFile(dataFile);
        ASSERT_TRUE(first.start()) << first.error().toStdString();
        first.stop();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE table_rows SET doc = '{\"id\": ' WHERE tbl = 'users' AND key LIKE "
                           "'%11111111-1111-4111-8111-111111111111%'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    standin.setDataFile(dataFile);

    startTheProgram();
    ASSERT_EQ(standin.setAsideRows(), 1);
    const Shown shown = timeOnScreen();
    const QString warning = QStringLiteral("Some offline data could not be read");
    EXPECT_GE(shown.inSight.value(warning), 7500) << describe(shown.inSight);
    EXPECT_EQ(shown.covered.value(warning), 0) << describe(shown.covered);
    EXPECT_GE(shown.inSight.value(QStringLiteral("New Announcement")), 4500) << describe(shown.inSight);
    // In the right number, and no "everything else is as before": her profile is new and empty.
    const QString text = shown.description.value(warning);
    EXPECT_TRUE(text.contains(QStringLiteral(" 1 damaged entry "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Your profile, its word count and dictionary were reset")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("as before"))) << text.toStdString();
}

// A folder in the data file's place: the backend keeps nothing this run.
TEST_F(OfflineStartWarnings, AnUnusableDataFileIsOnScreenForItsTimeOnceThePageShows)
{
    ASSERT_TRUE(QDir().mkpath(dataFile));
    standin.setDataFile(dataFile);

    startTheProgram();
    ASSERT_EQ(standin.storage(), EmbeddedStandin::Storage::unusable);
    const Shown shown = timeOnScreen();
    const QString warning = QStringLiteral("Offline data cannot be saved");
    EXPECT_GE(shown.inSight.value(warning), 7500) << describe(shown.inSight);
    EXPECT_EQ(shown.covered.value(warning), 0) << describe(shown.covered);
    EXPECT_GE(shown.inSight.value(QStringLiteral("New Announcement")), 4500) << describe(shown.inSight);
}

// What the toast says of the rows set aside: their number in words that agree with it, and what
// went with a user's own row instead of a promise that nothing else changed.
TEST(OfflineSetAsideText, SaysHowManyAndWhatWentWithThem)
{
    const struct
    {
        int rows;
        QMap<QString, int> from;
        QString text;
    } cases[] = {
        {1,
         {{QStringLiteral("users"), 1}},
         QStringLiteral("Tarrow set aside 1 damaged entry of its offline data and kept it in the data file. "
                        "Your profile, its word count and dictionary were reset.")},
        {3,
         {{QStringLiteral("users"), 1}, {QStringLiteral("sessions"), 2}},
         QStringLiteral("Tarrow set aside 3 damaged entries of its offline data and kept them in the data "
                        "file. Your profile, its word count and dictionary were reset.")},
        {2,
         {{QStringLiteral("app_versions"), 2}},
         QStringLiteral("Tarrow set aside 2 damaged entries of its offline data and kept them in the data "
                        "file. Everything else is as before.")},
        {1,
         {}, // a child that does not say where from
         QStringLiteral("Tarrow set aside 1 damaged entry of its offline data and kept it in the data file. "
                        "Everything else is as before.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setAsideDescription(c.rows, c.from).toStdString(), c.text.toStdString());
}

} // namespace
} // namespace tarrow::test
