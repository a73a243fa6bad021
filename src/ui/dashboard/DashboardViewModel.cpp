#include "ui/dashboard/DashboardViewModel.h"

#include "account/SessionManager.h"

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
    // The platform's standard blue, orange, red and green.
    switch (static_cast<AnnouncementSeverity>(severity)) {
    case AnnouncementSeverity::warning: return QColor(0xFF, 0x95, 0x00);
    case AnnouncementSeverity::error: return QColor(0xFF, 0x3B, 0x30);
    case AnnouncementSeverity::success: return QColor(0x28, 0xCD, 0x41);
    case AnnouncementSeverity::info: break;
    }
    return QColor(0x00, 0x7A, 0xFF);
}

void DashboardViewModel::setShowHelpOptions(bool show)
{
    if (m_showHelpOptions == show) return;
    m_showHelpOptions = show;
    Q_EMIT showHelpOptionsChanged();
}

void DashboardViewModel::setSelectedNavigation(const QString& name)
{
    if (m_selectedNavigation == name && m_selectedNavigation.isNull() == name.isNull()) return;
    m_selectedNavigation = name;
    Q_EMIT selectedNavigationChanged();
}

void DashboardViewModel::setShowAnnouncement(bool show)
{
    if (m_showAnnouncement == show) return;
    m_showAnnouncement = show;
    Q_EMIT showAnnouncementChanged();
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

QColor DashboardViewModel::bannerColor() const
{
    const auto& a = m_session.announcement();
    return severityColor(static_cast<int>(a ? a->severity : AnnouncementSeverity::info));
}

void DashboardViewModel::observeAnnouncements()
{
    // Every assignment that holds an announcement brings the banner back, even the same one again.
    connect(&m_session, &SessionManager::announcementChanged, this, [this] {
        if (m_session.announcement()) setShowAnnouncement(true);
        Q_EMIT bannerChanged();
    });
}

} // namespace tarrow
