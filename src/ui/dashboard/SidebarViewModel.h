#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Analytics;
class SessionManager;
class UpdateCheck;
class UrlOpener;
class UserPreferences;

// The sidebar's page lists, the "Fast Dictation" switch (written through to the preferences on
// every write) and whether the updater can start a check now.
class SidebarViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool fastTranscriptionEnabled READ fastTranscriptionEnabled WRITE setFastTranscriptionEnabled
                   NOTIFY fastTranscriptionEnabledChanged)
    Q_PROPERTY(QVariantList navigationItems READ navigationItems CONSTANT)
    Q_PROPERTY(QVariantList bottomNavigationItems READ bottomNavigationItems CONSTANT)
    Q_PROPERTY(bool hasNewerVersion READ hasNewerVersion NOTIFY sessionChanged)
    Q_PROPERTY(bool isAffiliate READ isAffiliate NOTIFY sessionChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    // updater: the application's; null means no check can ever start.
    SidebarViewModel(UpdateCheck* updater, UserPreferences& preferences, SessionManager& session,
                     Analytics& analytics, UrlOpener& urls, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool fastTranscriptionEnabled() const { return m_fastTranscriptionEnabled; }
    void setFastTranscriptionEnabled(bool enabled);
    QVariantList navigationItems() const;
    QVariantList bottomNavigationItems() const;
    bool hasNewerVersion() const;
    bool isAffiliate() const;
    QString versionText() const;

    // The update banner; ignored while no check can start.
    Q_INVOKABLE void checkForUpdates();
    // The phone-edition badge: counts every click (the view presents the overlay).
    Q_INVOKABLE void iosBadgeClicked();
    Q_INVOKABLE void openProductHunt();

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void fastTranscriptionEnabledChanged();
    void sessionChanged();

private:
    void readUpdater();

    QPointer<UpdateCheck> m_updater;
    UserPreferences& m_preferences;
    SessionManager& m_session;
    Analytics& m_analytics;
    UrlOpener& m_urls;
    bool m_canCheckForUpdates = false;
    bool m_fastTranscriptionEnabled = false;
};

} // namespace tarrow
