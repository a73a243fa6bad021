#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class SessionManager;

// Page selection, banner and help-menu state of the dashboard window.
class DashboardViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(
        bool showHelpOptions READ showHelpOptions WRITE setShowHelpOptions NOTIFY showHelpOptionsChanged)
    Q_PROPERTY(QString selectedNavigation READ selectedNavigation WRITE setSelectedNavigation NOTIFY
                   selectedNavigationChanged)
    Q_PROPERTY(QString page READ page NOTIFY selectedNavigationChanged)
    Q_PROPERTY(
        bool showAnnouncement READ showAnnouncement WRITE setShowAnnouncement NOTIFY showAnnouncementChanged)
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString announcementMessage READ announcementMessage NOTIFY bannerChanged)
    Q_PROPERTY(QColor bannerColor READ bannerColor NOTIFY bannerChanged)

public:
    explicit DashboardViewModel(SessionManager& session, QObject* parent = nullptr);

    // The page the column shows for a selection: one of the five page names, else "Home".
    static QString pageFor(const QString& selectedNavigation);
    // The banner's background for an announcement severity name.
    static QColor severityColor(int severity);

    bool showHelpOptions() const { return m_showHelpOptions; }
    void setShowHelpOptions(bool show);
    // A null string is "no page chosen".
    QString selectedNavigation() const { return m_selectedNavigation; }
    void setSelectedNavigation(const QString& name);
    QString page() const { return pageFor(m_selectedNavigation); }
    bool showAnnouncement() const { return m_showAnnouncement; }
    void setShowAnnouncement(bool show);

    bool bannerVisible() const;
    QString announcementMessage() const;
    QColor bannerColor() const;

    // The banner's close button: the announcement stays in the session manager.
    Q_INVOKABLE void closeAnnouncement() { setShowAnnouncement(false); }
    // The announcement's Markdown as rich text, its links underlined in linkColor.
    Q_INVOKABLE QString announcementHtml(const QColor& linkColor) const;
    Q_INVOKABLE void toggleHelpOptions() { setShowHelpOptions(!m_showHelpOptions); }

Q_SIGNALS:
    void showHelpOptionsChanged();
    void selectedNavigationChanged();
    void showAnnouncementChanged();
    void bannerChanged();

private:
    void observeAnnouncements();

    SessionManager& m_session;
    bool m_showHelpOptions = false;
    QString m_selectedNavigation = QStringLiteral("Home");
    bool m_showAnnouncement = true;
};

} // namespace tarrow
