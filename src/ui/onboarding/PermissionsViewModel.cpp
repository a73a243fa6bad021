/*
 * Tracks the two onboarding grants, microphone and accessibility, and derives canProceed from
 * them. Status reads run on the global thread pool, and their answers are posted back to the main
 * thread. There, setMicrophone and setAccessibility change a flag only when it differs, emit its
 * signal, then recompute canProceed. A microphone request starts a repeating clock timer that
 * polls off the main thread until the status reads authorized. Accessibility instead follows the
 * permission manager's change signal once it has been requested.
 */
#include "ui/onboarding/PermissionsViewModel.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/system/Permissions.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/PermissionManager.h"
#include "ui/onboarding/AppRelauncher.h"

#include <QThreadPool>

namespace tarrow {

PermissionsViewModel::PermissionsViewModel(Permissions& permissions, PermissionManager& manager, Clock& clock,
                                           AppRelauncher& relauncher, UrlOpener& urls, QObject* parent)
    : QObject(parent), m_permissions(permissions), m_manager(manager), m_clock(clock),
      m_relauncher(relauncher), m_urls(urls)
{
    // The flags start false and turn true only when the queued answer arrives, so QML sees them
    // flip after construction.
    checkPermissions();
}

PermissionsViewModel::~PermissionsViewModel()
{
    // Timers already deleted after a grant leave a null pointer and are skipped.
    for (const QPointer<ClockTimer>& timer : std::as_const(m_polls))
        if (timer) timer->stop();
}

void PermissionsViewModel::checkPermissions()
{
    // Both checks may wait on the desktop (a bus, the sound server): never on the main thread. The
    // worker touches neither this step nor the manager, which may each go while it waits: the
    // answer comes back to the main thread and reaches whichever is still there. The guards are
    // made here, on the main thread, while both surely live.
    QPointer<PermissionsViewModel> self(this);
    QPointer<PermissionManager> manager(&m_manager);
    Permissions* permissions = &m_permissions;
    QThreadPool::globalInstance()->start([self, manager, permissions] {
        const bool microphone = permissions->microphoneStatus() == MicrophoneAuthorization::authorized;
        const bool trusted = permissions->isAccessibilityTrusted(false);
        runOnMain([self, manager, microphone, trusted] {
            // The manager gets the accessibility answer even when this model is gone, so its
            // published trust stays current.
            if (manager) manager->publishAccessibilityTrust(trusted);
            if (!self) return;
            self->setMicrophone(microphone);
            self->setAccessibility(trusted);
        });
    });
}

void PermissionsViewModel::requestMicrophonePermission()
{
    Permissions* permissions = &m_permissions;
    QPointer<PermissionsViewModel> self(this);
    // The answer may come on any thread; the settings page is opened from the main thread.
    m_permissions.requestMicrophoneAccess([permissions, self](bool granted) {
        // Only a refusal opens the settings page; a grant is picked up by the poll below.
        if (granted) return;
        runOnMain([permissions, self] {
            if (self) permissions->openSettings(SettingsPane::microphone);
        });
    });
    // Each call adds its own repeating timer, so two requests mean two polls; runningPolls counts
    // the active ones.
    QPointer<ClockTimer> timer = m_clock.createTimer(this);
    timer->setSingleShot(false);
    connect(timer, &ClockTimer::timeout, this, [this, timer] { pollMicrophone(timer); });
    timer->start(kMicrophonePollMs);
    m_polls << timer;
}

void PermissionsViewModel::pollMicrophone(QPointer<ClockTimer> timer)
{
    QPointer<PermissionsViewModel> self(this);
    Permissions* permissions = &m_permissions;
    QThreadPool::globalInstance()->start([self, permissions, timer] {
        // Any answer other than authorized leaves the timer running for the next tick, one second
        // later.
        if (permissions->microphoneStatus() != MicrophoneAuthorization::authorized) return;
        runOnMain([self, timer] {
            if (!self) return;
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
            // Drops the finished timer from m_polls so runningPolls no longer counts it.
            self->m_polls.removeAll(timer);
            self->setMicrophone(true);
        });
    });
}

int PermissionsViewModel::runningPolls() const
{
    int n = 0;
    for (const QPointer<ClockTimer>& timer : m_polls)
        if (timer && timer->isActive()) ++n;
    return n;
}

void PermissionsViewModel::requestAccessibilityPermission()
{
    m_manager.requestAccessibilityPermission();
    // The connection is made once; a repeated request only re-reads the manager's flag.
    if (!m_followManager) {
        m_followManager = connect(&m_manager, &PermissionManager::accessibilityPermissionGrantedChanged, this,
                                  [this] { setAccessibility(m_manager.accessibilityPermissionGranted()); });
    }
    // The flag is also read at once, since it can already be set before any change signal comes.
    setAccessibility(m_manager.accessibilityPermissionGranted());
}

void PermissionsViewModel::resetAndRelaunch()
{
    // Clearing both flags also drops canProceed, so both rows show as not granted before the
    // relaunch.
    setMicrophone(false);
    setAccessibility(false);
    m_relauncher.relaunch();
}

void PermissionsViewModel::openHelpCenter()
{
    m_urls.open(ProductAddresses::current().helpArticle(kHelpArticlePath));
}

void PermissionsViewModel::setMicrophone(bool granted)
{
    if (granted == m_microphone) return;
    m_microphone = granted;
    emit microphonePermissionGrantedChanged();
    updateCanProceed();
}

void PermissionsViewModel::setAccessibility(bool granted)
{
    if (granted == m_accessibility) return;
    m_accessibility = granted;
    emit accessibilityPermissionGrantedChanged();
    updateCanProceed();
}

void PermissionsViewModel::updateCanProceed()
{
    // For example, microphone true and accessibility false gives false; canProceedChanged fires
    // only when this result differs from the stored one.
    const bool both = m_microphone && m_accessibility;
    if (both == m_canProceed) return;
    m_canProceed = both;
    emit canProceedChanged();
}

} // namespace tarrow
