#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class AlertController;
class ChangelogPreferences;
class Clock;
class NotificationCenter;
class PersonalizationPreferences;

// Hands the dashboard's start-up overlays (release notes, style-matching introduction) to the
// alert host one at a time: the next goes up 0.3 s after the host reports a dismissal.
class OverlayQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    // What the dashboard queues; set by the view (the introduction comes from onboarding).
    Q_PROPERTY(QQmlComponent* changelogOverlay MEMBER m_changelogOverlay NOTIFY overlaysChanged)
    Q_PROPERTY(QQmlComponent* personalizationOverlay MEMBER m_personalizationOverlay NOTIFY overlaysChanged)
    Q_PROPERTY(bool isProcessingQueue READ isProcessingQueue NOTIFY queueChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY queueChanged)

public:
    static constexpr qint64 presentDelayMs = 300;

    OverlayQueue(AlertController& alerts, NotificationCenter& notifications, Clock& clock,
                 ChangelogPreferences& changelog, PersonalizationPreferences& personalization,
                 QObject* parent = nullptr);

    bool isProcessingQueue() const { return m_isProcessingQueue; }
    int pendingCount() const { return int(m_queue.size()); }

    // The dashboard appeared: rebuild the queue and start it.
    Q_INVOKABLE void dashboardAppeared();
    void queueStartupAlerts();
    void enqueue(QQmlComponent* overlay);
    void processAlertQueue();

Q_SIGNALS:
    void overlaysChanged();
    void queueChanged();

private:
    void changelogDisplayChanged();

    AlertController& m_alerts;
    Clock& m_clock;
    ChangelogPreferences& m_changelog;
    PersonalizationPreferences& m_personalization;
    QPointer<QQmlComponent> m_changelogOverlay;
    QPointer<QQmlComponent> m_personalizationOverlay;
    QList<QPointer<QQmlComponent>> m_queue;
    bool m_isProcessingQueue = false;
    bool m_changelogDue = false;
};

} // namespace tarrow
