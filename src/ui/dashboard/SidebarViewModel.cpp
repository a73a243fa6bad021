/*
 * Backs the dashboard sidebar with fixed page lists built as icon and title maps, a cached copy of
 * the updater's can-check flag, the fast transcription switch saved to the user preferences, and
 * flags read from the session. The updater flag is re-read whenever the updater signals a change.
 * Both session signals are relayed as one sessionChanged, which re-notifies hasNewerVersion and
 * isAffiliate.
 */
#include "ui/dashboard/SidebarViewModel.h"

#include "account/SessionManager.h"
#include "platform/telemetry/Analytics.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/UserPreferences.h"
#include "ui/dashboard/UpdateCheck.h"

namespace tarrow {

namespace {

// One list entry: a map with the keys "icon" and "title", both taken as Latin-1 text.
QVariantMap item(const char* icon, const char* title)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), QString::fromLatin1(title)}};
}

} // namespace

// The switch is read from the preferences once here; after that only setFastTranscriptionEnabled
// changes it.
SidebarViewModel::SidebarViewModel(UpdateCheck* updater, UserPreferences& preferences,
                                   SessionManager& session, Analytics& analytics, UrlOpener& urls,
                                   QObject* parent)
    : QObject(parent), m_updater(updater), m_preferences(preferences), m_session(session),
      m_analytics(analytics), m_urls(urls),
      m_fastTranscriptionEnabled(preferences.preferences().fastTranscriptionEnabled)
{
    if (m_updater) {
        connect(m_updater, &UpdateCheck::canCheckForUpdatesChanged, this, &SidebarViewModel::readUpdater);
        // Takes the flag's current value; since the cached flag starts false, a signal is emitted
        // only when a check can already start.
        readUpdater();
    }
    connect(&m_session, &SessionManager::currentUserChanged, this, &SidebarViewModel::sessionChanged);
    connect(&m_session, &SessionManager::versionStateChanged, this, &SidebarViewModel::sessionChanged);
}

void SidebarViewModel::readUpdater()
{
    const bool can = m_updater && m_updater->canCheckForUpdates();
    // Unchanged values emit nothing, so repeated updater signals do not re-notify the view.
    if (can == m_canCheckForUpdates) return;
    m_canCheckForUpdates = can;
    Q_EMIT canCheckForUpdatesChanged();
}

void SidebarViewModel::setFastTranscriptionEnabled(bool enabled)
{
    const bool changed = enabled != m_fastTranscriptionEnabled;
    m_fastTranscriptionEnabled = enabled;
    if (changed) Q_EMIT fastTranscriptionEnabledChanged();
    // Saved on every write, also when the value did not change.
    const bool value = m_fastTranscriptionEnabled;
    m_preferences.update([value](Preferences& p) { p.fastTranscriptionEnabled = value; });
    m_preferences.savePreferences();
}

QVariantList SidebarViewModel::navigationItems() const
{
    return {item("chart.bar", "Home"), item("book", "Dictionary"),
            item("slider.horizontal.3", "Style Matching")};
}

QVariantList SidebarViewModel::bottomNavigationItems() const
{
    return {item("person.2", "Referrals"), item("gear", "Settings")};
}

bool SidebarViewModel::hasNewerVersion() const
{
    return m_session.hasNewerVersion();
}

bool SidebarViewModel::isAffiliate() const
{
    const auto& user = m_session.currentUser();
    // No signed-in user and an unset flag both read as false.
    return user && user->isAffiliate.value_or(false);
}

QString SidebarViewModel::versionText() const
{
    const QString v = m_session.appVersion();
    // An empty version gives "vUnknown"; "1.4.2" gives "v1.4.2".
    return QStringLiteral("v") + (v.isEmpty() ? QStringLiteral("Unknown") : v);
}

void SidebarViewModel::checkForUpdates()
{
    // Checks both the cached flag and that the updater still exists, since the QPointer goes null
    // once the updater is destroyed.
    if (!m_canCheckForUpdates || !m_updater) return;
    m_updater->forceCheckForUpdates();
}

void SidebarViewModel::iosBadgeClicked()
{
    m_analytics.capture(QStringLiteral("macos_ios_cta_clicked"), {});
}

void SidebarViewModel::openProductHunt()
{
    m_urls.open(QUrl(QStringLiteral("https://www.producthunt.com/products/tarrow-voice")));
}

} // namespace tarrow
