/*
 * Implements Updater around an injected coroutine check and a toast function. Both a user's
 * checkForUpdates and a daily repeating Clock timer start run, which blocks further checks through
 * m_canCheck while it awaits, then records the time in user defaults and reports through a toast.
 * UpdaterService relays the updater's availability signal and forces a check by clearing the
 * last-check record, restarting the cycle and checking 100 ms later.
 */
#include "app/shell/VersionCheckUpdater.h"

#include "account/ErrorText.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UserDefaults.h"

namespace tarrow {

VersionCheckUpdater::VersionCheckUpdater(Check check, ToastFunction toast, UserDefaults& defaults,
                                         Clock& clock, QObject* parent)
    : Updater(parent), m_check(std::move(check)), m_toast(std::move(toast)), m_defaults(defaults),
      m_clock(clock)
{
    // The cycle starts at construction, so the first automatic check comes one cycle (a day)
    // later.
    resetUpdateCycle();
}

void VersionCheckUpdater::checkForUpdates()
{
    if (!m_canCheck) return;
    // The returned task is dropped; run goes on through its own await.
    [[maybe_unused]] auto task = run(true);
}

void VersionCheckUpdater::resetUpdateCycle()
{
    // The old timer is stopped and deleted, so a restart replaces the schedule instead of adding a
    // second one.
    if (m_cycle) {
        m_cycle->stop();
        m_cycle->deleteLater();
    }
    m_cycle = m_clock.repeating(cycleMs, this, [this] {
        if (m_canCheck) [[maybe_unused]]
            auto task = run(false);
    });
}

QCoro::Task<> VersionCheckUpdater::run(bool userVisible)
{
    // Lets the coroutine tell, after the await, whether the updater was destroyed meanwhile.
    QPointer<VersionCheckUpdater> self(this);
    // While false, neither a user check nor the timer starts another run.
    setCanCheck(false);
    Result result;
    bool failed = false;
    try {
        result = co_await m_check();
    } catch (...) {
        failed = true;
        tlog(QStringLiteral("Update check failed: ") + describeException(std::current_exception()));
    }
    // Destroyed during the await: no member is touched.
    if (!self) co_return;
    // The time is recorded after a failure too.
    m_defaults.setValue(lastCheckKey, m_clock.now().toSecsSinceEpoch());
    setCanCheck(true);
    // Automatic checks toast only when a newer version was found; user checks always toast.
    // Examples: timer and failure gives silence, user and up to date gives the success toast.
    if (!userVisible && !(result.hasNewerVersion && !failed)) co_return;
    ToastRequest toast;
    if (failed) {
        toast.title = QStringLiteral("Update Check Failed");
        toast.description = QStringLiteral("Could not reach the update service. Please try again later.");
        toast.kind = ToastKind::error;
    } else if (result.hasNewerVersion) {
        toast.title = QStringLiteral("Update Available");
        toast.description = result.latestVersion.isEmpty()
                                ? QStringLiteral("A newer version of Tarrow is available.")
                                : QStringLiteral("Tarrow %1 is available.").arg(result.latestVersion);
        toast.kind = ToastKind::info;
    } else {
        toast.title = QStringLiteral("You're up to date");
        toast.description = QStringLiteral("You are running the latest version of Tarrow.");
        toast.kind = ToastKind::success;
    }
    toast.seconds = 5.0;
    if (m_toast) m_toast(toast);
}

void VersionCheckUpdater::setCanCheck(bool value)
{
    // Emits only when the value actually changes.
    if (m_canCheck == value) return;
    m_canCheck = value;
    Q_EMIT canCheckForUpdatesChanged();
}

UpdaterService::UpdaterService(Updater& updater, UserDefaults& defaults, Clock& clock, QObject* parent)
    : UpdateCheck(parent), m_updater(updater), m_defaults(defaults), m_clock(clock)
{
    connect(&m_updater, &Updater::canCheckForUpdatesChanged, this,
            &UpdaterService::canCheckForUpdatesChanged);
}

void UpdaterService::forceCheckForUpdates()
{
    // Removed and synced before the cycle restarts.
    m_defaults.remove(Updater::lastCheckKey);
    m_defaults.sync();
    m_updater.resetUpdateCycle();
    Updater* updater = &m_updater;
    // The updater is the context object, so the single shot is dropped if the updater goes; going
    // through checkForUpdates skips it while a check runs.
    m_clock.singleShot(100, updater, [updater] { updater->checkForUpdates(); });
}

} // namespace tarrow
