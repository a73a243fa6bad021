// The offline data's warnings as the program raises them at its start: found by the real offline
// backend before the window is up, they must still be on screen, for their whole time, once it is,
// also when the announcement's toast comes right after.
#include "StandinProcess.h"
#include "account/SessionManager.h"
#include "app/AppStartup.h"
#include "app/OfflineBackendWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/AppViewModel.h"
#include "app/shell/AppViewServices.h"
#include "app/shell/EmbeddedStandin.h"
#include "app/shell/ToastBridge.h"
#include "models/Announcement.h"
#include "overlay/NewToastPanel.h"
#include "platform/foundation/Clock.h"
#include "platform/screen/CompositingWatch.h"
#include "platform/screen/ScreenService.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/StoreFixture.h"
#include "preferences/UserPreferences.h"
#include "support/TestHelpers.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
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

class OfflineStartWarnings : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The program starts once: its toasts and held warnings are made once per process, as
        // ctest runs each test.
        static bool started = false;
        if (std::exchange(started, true)) GTEST_SKIP() << "one start per process";
        StoreFixture::SetUp();
        dataFile = EmbeddedStandin::defaultDataFile(dir->filePath("app"));
        createApplicationToasts(engine, shared<CompositingWatch>(), clock, shared<ScreenService>());
        shared<SessionManager>().setToastFunction(overlayToast());
        user = std::make_unique<UserPreferences>(*files);
        onboarding = std::make_unique<OnboardingPreferences>(*files, *user);
        rootView = std::make_unique<AppViewModel>(services, *onboarding, clock);
    }

    // As main() runs it: the backend starts on the data file, its warnings are wired before the
    // window is up, the start-up takes a while, then the root view settles on the sign-in page and
    // the announcement's toast comes.
    void startTheProgram()
    {
        ASSERT_TRUE(standin.start()) << standin.error().toStdString();
        connectOfflineBackend(standin);
        AppStartup::prepareOverlaysOnceShown(engine, *rootView);
        advance(10000);
        EXPECT_TRUE(seen.isEmpty()) << "a toast while the window is not up yet is a toast nobody sees";
        rootView->handleAuthEvent(AuthChangeEvent::InitialSession, std::nullopt);
        ASSERT_TRUE(waitUntil([this] {
            advance(stepMs);
            return !rootView->isLoading();
        }));
        shared<SessionManager>().applyAnnouncement(QStringLiteral("Scheduled maintenance tonight"),
                                                   AnnouncementSeverity::warning, 2);
        advance(stepMs);
    }

    // How long, in virtual milliseconds over the next 25 s, each toast is on screen.
    QHash<QString, qint64> timeOnScreen()
    {
        QHash<QString, qint64> shown;
        for (qint64 at = 0; at < 25000; at += stepMs) {
            advance(stepMs);
            if (NewToastPanel* front = frontToast()) shown[front->viewModel()->title()] += stepMs;
        }
        return shown;
    }

    // The card in front: of those shown and not leaving, the one that came last.
    NewToastPanel* frontToast() const
    {
        for (auto at = seen.rbegin(); at != seen.rend(); ++at)
            if (NewToastPanel* panel = *at;
                panel && panel->isVisible() && !panel->isClosing() && !panel->viewModel()->isDismissing())
                return panel;
        return nullptr;
    }

    // Moves the virtual clock on in steps, noting the toasts in the order they come.
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += stepMs) {
            clock.advance(std::min(stepMs, ms - done));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* panel = qobject_cast<NewToastPanel*>(w); panel && !seen.contains(panel))
                    seen.append(panel);
        }
    }

    static constexpr qint64 stepMs = 250;
    QList<QPointer<NewToastPanel>> seen;

    QString dataFile;
    VirtualClock clock;
    QQmlEngine engine;
    NoSessionServices services;
    std::unique_ptr<UserPreferences> user;
    std::unique_ptr<OnboardingPreferences> onboarding;
    std::unique_ptr<AppViewModel> rootView;
    EmbeddedStandin standin{StandinProcess::program()};
};

// The user's own row is damaged: the backend sets it aside and makes a new one.
TEST_F(OfflineStartWarnings, RowsSetAsideAreOnScreenForTheirTimeOnceTheWindowIsUp)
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
    const QHash<QString, qint64> shown = timeOnScreen();
    EXPECT_GE(shown.value(QStringLiteral("Some offline data could not be read")), 7500) << describe(shown);
    EXPECT_GE(shown.value(QStringLiteral("New Announcement")), 4500) << describe(shown);
}

// A folder in the data file's place: the backend keeps nothing this run.
TEST_F(OfflineStartWarnings, AnUnusableDataFileIsOnScreenForItsTimeOnceTheWindowIsUp)
{
    ASSERT_TRUE(QDir().mkpath(dataFile));
    standin.setDataFile(dataFile);

    startTheProgram();
    ASSERT_EQ(standin.storage(), EmbeddedStandin::Storage::unusable);
    const QHash<QString, qint64> shown = timeOnScreen();
    EXPECT_GE(shown.value(QStringLiteral("Offline data cannot be saved")), 7500) << describe(shown);
    EXPECT_GE(shown.value(QStringLiteral("New Announcement")), 4500) << describe(shown);
}

} // namespace
} // namespace tarrow::test
