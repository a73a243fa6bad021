/*
 * Feeds the dashboard's start-up overlays to the AlertController one at a time. dashboardAppeared
 * rebuilds the queue from the changelog and personalization preferences and starts it.
 * processAlertQueue then takes the head, marks the queue busy and presents that overlay after
 * presentDelayMs. The busy flag blocks every later present until an AlertControllerDismissed
 * notification clears it and pulls the next overlay. A changelog that becomes due after start-up
 * is appended to the same queue.
 */
#include "ui/dashboard/OverlayQueue.h"

#include "overlay/AlertController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/ChangelogPreferences.h"
#include "preferences/PersonalizationPreferences.h"

namespace tarrow {

// m_changelogDue starts at the current state, so changelogDisplayChanged reacts only to a later
// change from false to true, not to a changelog that is already due at start-up.
OverlayQueue::OverlayQueue(AlertController& alerts, NotificationCenter& notifications, Clock& clock,
                           ChangelogPreferences& changelog, PersonalizationPreferences& personalization,
                           QObject* parent)
    : QObject(parent), m_alerts(alerts), m_clock(clock), m_changelog(changelog),
      m_personalization(personalization), m_changelogDue(changelog.shouldDisplayChangelog())
{
    // Any dismissal releases the queue, whoever presented the dismissed view.
    notifications.addObserver(QString::fromLatin1(Notifications::AlertControllerDismissed), this,
                              [this](const QVariantMap&) {
                                  m_isProcessingQueue = false;
                                  Q_EMIT queueChanged();
                                  processAlertQueue();
                              });
    connect(&m_changelog, &ChangelogPreferences::displayChanged, this,
            &OverlayQueue::changelogDisplayChanged);
    connect(&m_changelog, &ChangelogPreferences::shouldShowChangelogChanged, this,
            &OverlayQueue::changelogDisplayChanged);
}

void OverlayQueue::dashboardAppeared()
{
    queueStartupAlerts();
    processAlertQueue();
}

void OverlayQueue::queueStartupAlerts()
{
    // Cleared first so a repeated appearance does not queue the same overlays twice; the
    // changelog, when due, goes ahead of the introduction.
    m_queue.clear();
    if (m_changelog.shouldDisplayChangelog() && m_changelogOverlay) m_queue.append(m_changelogOverlay);
    if (!m_personalization.preferences().hasCompletedPersonalizationOnboarding && m_personalizationOverlay)
        m_queue.append(m_personalizationOverlay);
    Q_EMIT queueChanged();
}

void OverlayQueue::enqueue(QQmlComponent* overlay)
{
    if (!overlay) return;
    m_queue.append(overlay);
    Q_EMIT queueChanged();
}

void OverlayQueue::processAlertQueue()
{
    if (m_isProcessingQueue) return;
    // A component that went away meanwhile is skipped, not presented as an empty host.
    while (!m_queue.isEmpty() && !m_queue.first())
        m_queue.removeFirst();
    if (m_queue.isEmpty()) return;
    // Set before the delay, so a second call during the 300 ms wait returns at the guard above.
    m_isProcessingQueue = true;
    QPointer<QQmlComponent> next = m_queue.takeFirst();
    Q_EMIT queueChanged();
    m_clock.singleShot(presentDelayMs, this, [this, next] {
        if (next) m_alerts.present(next);
    });
}

void OverlayQueue::changelogDisplayChanged()
{
    const bool due = m_changelog.shouldDisplayChangelog();
    // Both connected signals land here; a repeated call while due stays true gives becameDue
    // false, so the changelog is queued once per change.
    const bool becameDue = due && !m_changelogDue;
    m_changelogDue = due;
    if (!becameDue || !m_changelogOverlay) return;
    enqueue(m_changelogOverlay);
    processAlertQueue();
}

} // namespace tarrow
