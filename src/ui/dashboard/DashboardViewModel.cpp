/*
 * Keeps the dashboard's page selection, help-menu flag and announcement banner state, reading the
 * announcement itself from the session manager. The banner shows only while m_showAnnouncement is
 * set and the session holds an announcement. Closing clears the flag, and each new announcement
 * sets it again through the connection made in the constructor.
 */
#include "ui/dashboard/DashboardViewModel.h"

#include "account/SessionManager.h"
#include "overlay/ToastText.h"

#include <array>

namespace tarrow {

DashboardViewModel::DashboardViewModel(SessionManager& session, QObject* parent)
    : QObject(parent), m_session(session)
{
    observeAnnouncements();
}

QString DashboardViewModel::pageFor(const QString& selectedNavigation)
{
    static const std::array<QString, 5> pages{QStringLiteral("Home"), QStringLiteral("Settings"),
                                              QStringLiteral("Referrals"), QStringLiteral("Dictionary"),
                                              QStringLiteral("Style Matching")};
    for (const QString& p : pages)
        if (!selectedNavigation.isNull() && selectedNavigation == p) return p;
    return pages[0];
}

QColor DashboardViewModel::severityColor(int severity)
{
    // Blue, orange, red and green dark enough for the banner's white 13-pixel text (4.5:1 at least).
    switch (static_cast<AnnouncementSeverity>(severity)) {
    case AnnouncementSeverity::warning:
        return QColor(0xC2, 0x41, 0x0C);
    case AnnouncementSeverity::error:
        return QColor(0xD7, 0x00, 0x15);
    case AnnouncementSeverity::success:
        return QColor(0x1A, 0x7F, 0x37);
    case AnnouncementSeverity::info:
        // Info leaves the switch and takes the blue after it.
        break;
    }
    return QColor(0x00, 0x62, 0xCC);
}

void DashboardViewModel::setShowHelpOptions(bool show)
{
    if (m_showHelpOptions == show) return;
    m_showHelpOptions = show;
    Q_EMIT showHelpOptionsChanged();
}

void DashboardViewModel::setSelectedNavigation(const QString& name)
{
    // QString equality treats null and empty alike, so null-ness is compared too and a change
    // between them still emits.
    if (m_selectedNavigation == name && m_selectedNavigation.isNull() == name.isNull()) return;
    m_selectedNavigation = name;
    Q_EMIT selectedNavigationChanged();
}

void DashboardViewModel::setShowAnnouncement(bool show)
{
    if (m_showAnnouncement == show) return;
    m_showAnnouncement = show;
    Q_EMIT showAnnouncementChanged();
    // bannerVisible depends on this flag, so banner readers are told as well.
    Q_EMIT bannerChanged();
}

bool DashboardViewModel::bannerVisible() const
{
    return m_showAnnouncement && m_session.announcement().has_value();
}

QString DashboardViewModel::announcementMessage() const
{
    return m_session.announcement() ? m_session.announcement()->message : QString();
}

QString DashboardViewModel::announcementHtml(const QColor& linkColor) const
{
    return toastDescriptionHtml(announcementMessage(), linkColor);
}

QColor DashboardViewModel::bannerColor() const
{
    const auto& a = m_session.announcement();
    // With no announcement the info blue is used.
    return severityColor(static_cast<int>(a ? a->severity : AnnouncementSeverity::info));
}

void DashboardViewModel::observeAnnouncements()
{
    // Every assignment that holds an announcement brings the banner back, even the same one again.
    connect(&m_session, &SessionManager::announcementChanged, this, [this] {
        if (m_session.announcement()) setShowAnnouncement(true);
        // Emitted even when the announcement is cleared, so bannerVisible re-reads as false while
        // the flag keeps its value.
        Q_EMIT bannerChanged();
    });
}

} // namespace tarrow
