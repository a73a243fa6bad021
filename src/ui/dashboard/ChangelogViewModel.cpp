/*
 * Presents the changelog store's entries to QML as plain maps and closes the alert, marking the
 * running version as seen. The store's change signal is forwarded as entriesChanged, so QML
 * re-reads entries, which rebuilds the whole list on each call.
 */
#include "ui/dashboard/ChangelogViewModel.h"

#include "overlay/AlertController.h"
#include "preferences/ChangelogPreferences.h"

#include <QLocale>

namespace tarrow {

ChangelogViewModel::ChangelogViewModel(ChangelogPreferences& changelog, AlertController& alerts,
                                       QString appVersion, QObject* parent)
    : QObject(parent), m_changelog(changelog), m_alerts(alerts), m_appVersion(std::move(appVersion))
{
    connect(&m_changelog, &ChangelogPreferences::changelogEntriesChanged, this,
            &ChangelogViewModel::entriesChanged);
}

QVariantList ChangelogViewModel::entries() const
{
    QVariantList list;
    const QLocale locale;
    for (const auto& e : m_changelog.changelogEntries())
        list.append(QVariantMap{{QStringLiteral("id"), e.id},
                                {QStringLiteral("version"), e.version},
                                {QStringLiteral("dateText"),
                                 locale.toString(e.createdAt.toLocalTime().date(), QLocale::ShortFormat)},
                                {QStringLiteral("releaseNotes"), e.releaseNotes}});
    return list;
}

QString ChangelogViewModel::versionLine() const
{
    return m_appVersion.isEmpty() ? QString() : QStringLiteral("Version ") + m_appVersion;
}

void ChangelogViewModel::closeChangelog()
{
    // The alert is dismissed even when no version is known.
    if (!m_appVersion.isEmpty()) m_changelog.markVersionAsSeen(m_appVersion);
    m_alerts.dismiss();
}

} // namespace tarrow
