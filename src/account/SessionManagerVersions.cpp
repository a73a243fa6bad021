// App versions, announcements and release notes of SessionManager.
#include "account/BackendRows.h"
#include "account/ErrorText.h"
#include "account/ReleaseNotesSink.h"
#include "account/SessionManager.h"
#include "account/VersionRows.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Logger.h"

#include <QPointer>
#include <QRegularExpression>

namespace tarrow {

namespace {
// Accepts only an optional sign followed by digits, so "12a" and "" yield nullopt. A value outside
// the qint64 range also yields nullopt because toLongLong fails.
std::optional<qint64> strictInteger(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Reads one dotted piece: the whole piece if it is an integer, otherwise its leading digits,
// otherwise 0. For example, "3" gives 3, "3rc1" gives 3 and "rc1" gives 0.
qint64 versionPiece(const QString& piece)
{
    if (auto whole = strictInteger(piece)) return *whole;
    qsizetype n = 0;
    while (n < piece.size() && piece.at(n).isNumber())
        ++n;
    return strictInteger(piece.left(n)).value_or(0);
}

// Empty pieces are skipped, so "1..2." gives [1, 2].
std::vector<qint64> versionNumbers(const QString& text)
{
    std::vector<qint64> out;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        out.push_back(versionPiece(piece));
    return out;
}

// The catalogue's versions carry a one-character prefix, whatever it is.
QString withoutPrefix(const QString& version)
{
    // Drops the first character whatever it is; an empty string stays empty.
    return version.mid(1);
}

// Unknown text yields nullopt, which fetchAnnouncements turns into info.
std::optional<AnnouncementSeverity> knownSeverity(const QString& text)
{
    if (text == QLatin1String("info")) return AnnouncementSeverity::info;
    if (text == QLatin1String("warning")) return AnnouncementSeverity::warning;
    if (text == QLatin1String("error")) return AnnouncementSeverity::error;
    if (text == QLatin1String("success")) return AnnouncementSeverity::success;
    return std::nullopt;
}
} // namespace

// Compares piece by piece after padding the shorter list with zeros, and returns -1, 0 or 1. For
// example, "1.2" against "1.2.0" gives 0, "1.10" against "1.9" gives 1, and "1.2" against "1.3"
// gives -1.
int SessionManager::compareVersions(const QString& a, const QString& b)
{
    std::vector<qint64> x = versionNumbers(a);
    std::vector<qint64> y = versionNumbers(b);
    const std::size_t n = std::max(x.size(), y.size());
    x.resize(n, 0);
    y.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] < y[i]) return -1;
        if (x[i] > y[i]) return 1;
    }
    return 0;
}

// Loads all app_versions rows with retries, ordered by created_at. From them it takes the status
// of the row whose version equals "v" plus the running version, the first "active" row as the
// latest, and every row newer than the running version as an update. It then publishes the result
// through setVersionState. A failed fetch is logged and changes nothing.
QCoro::Task<> SessionManager::checkAppVersion()
{
    QPointer<SessionManager> self(this);
    tlog(QStringLiteral("Fetching versions...."));
    BackendClient& backend = m_backend;
    std::vector<AppVersion> rows;
    try {
        std::function<BackendQuery()> query = [&backend] {
            BackendQuery q = backend.from(QStringLiteral("app_versions"));
            q.select(QStringLiteral("*")).order(QStringLiteral("created_at"), false, false);
            return q;
        };
        rows = co_await retriedRows<AppVersion>(query, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to check version status: ") +
             describeException(std::current_exception()));
        co_return;
    }
    if (!self) co_return;

    const QString current = QStringLiteral("v") + m_appVersion;
    std::optional<QString> currentStatus;
    const AppVersion* latest = nullptr;
    std::vector<VersionUpdate> updates;
    for (const AppVersion& row : rows) {
        // For both the status and the latest release, the first matching row wins, so the row
        // order decides between duplicates.
        if (!currentStatus && row.version == current) currentStatus = row.status;
        if (!latest && row.status == QLatin1String("active")) latest = &row;
        // The comparison uses the stripped version. For example, with a running 1.4.0, the row
        // "v1.5.0" is listed as an update and "v1.4.0" is not.
        if (compareVersions(m_appVersion, withoutPrefix(row.version)) == -1)
            updates.emplace_back(withoutPrefix(row.version), row.releaseNotes);
    }
    // When no row matched the running version, currentStatus is nullopt and the version is not
    // deprecated.
    const bool deprecated = currentStatus == QStringLiteral("deprecated");
    if (latest) {
        const QString latestVersion = withoutPrefix(latest->version);
        setVersionState(deprecated, compareVersions(m_appVersion, latestVersion) == -1, latestVersion,
                        updates);
    } else {
        // Without an active release only the deprecation is recomputed.
        setVersionState(deprecated, m_hasNewerVersion, m_latestVersion, m_versionUpdates);
    }

    if (m_isVersionDeprecated) tlog(QStringLiteral("WARNING: Current app version is deprecated!"));
    // These are the values after setVersionState. Without an active release they are the previous
    // ones, while the update list logged below comes from this fetch.
    if (m_hasNewerVersion) {
        tlog(QStringLiteral("New version available: ") + m_latestVersion.value_or(QStringLiteral("unknown")));
        QStringList rendered;
        for (const auto& [version, notes] : updates)
            rendered << QStringLiteral("%1 (%2)").arg(version, notes.value_or(QStringLiteral("no notes")));
        tlog(QStringLiteral("Updates since current version: [") + rendered.join(QStringLiteral(", ")) +
             QLatin1Char(']'));
    }
}

// Fetches the single newest announcement row by date. It clears the announcement when there is no
// row, when the row is inactive, or when the row lists affected versions that do not include the
// running version. A row without affectedVersions applies to every version. Unknown severities are
// shown as info.
QCoro::Task<> SessionManager::fetchAnnouncements()
{
    QPointer<SessionManager> self(this);
    tlog(QStringLiteral("Fetching announcements..."));
    BackendClient& backend = m_backend;
    std::vector<AnnouncementData> rows;
    try {
        std::function<BackendQuery()> query = [&backend] {
            BackendQuery q = backend.from(QStringLiteral("announcements"));
            q.select(QStringLiteral("*")).order(QStringLiteral("date"), false, false).limit(1);
            return q;
        };
        rows = co_await retriedRows<AnnouncementData>(query, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to fetch announcements: ") + describeException(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    if (rows.empty() || !rows.front().active ||
        (rows.front().affectedVersions && !rows.front().affectedVersions->contains(m_appVersion))) {
        setAnnouncement(std::nullopt);
        co_return;
    }
    const AnnouncementData& row = rows.front();
    applyAnnouncement(row.message, knownSeverity(row.severity).value_or(AnnouncementSeverity::info),
                      static_cast<int>(row.id));
}

// Publishes only when the message or severity differs from the current announcement, so a repeated
// poll neither republishes nor logs. A toast is shown once per announcement id, even if that id's
// message changes later. Toast durations are 4, 5, 6 and 4 seconds for info, warning, error and
// success.
void SessionManager::applyAnnouncement(const QString& message, AnnouncementSeverity severity, int id)
{
    const Announcement next{message, severity};
    if (m_announcement && *m_announcement == next) return;
    setAnnouncement(next);
    tlog(QStringLiteral("Fetched announcement: ") + message);
    if (m_announcementsWithToasts.contains(id)) return;
    m_announcementsWithToasts.insert(id);
    const QString title = QStringLiteral("New Announcement");
    switch (severity) {
    case AnnouncementSeverity::info:
        showToast({title, message, ToastKind::info, 4.0});
        break;
    case AnnouncementSeverity::warning:
        showToast({title, message, ToastKind::warning, 5.0});
        break;
    case AnnouncementSeverity::error:
        showToast({title, message, ToastKind::error, 6.0});
        break;
    case AnnouncementSeverity::success:
        showToast({title, message, ToastKind::success, 4.0});
        break;
    }
}

// Loads active app_versions rows created in the last 365 days and keeps those newer than the last
// version the release-notes sink has seen, or newer than 0.0.0 when there is no sink. The kept
// rows go to the sink together with the running version. Without a sink the rows are only counted.
QCoro::Task<> SessionManager::fetchChangelogEntries()
{
    QPointer<SessionManager> self(this);
    const QString lastSeen = m_releaseNotes ? m_releaseNotes->lastSeenVersion() : QStringLiteral("0.0.0");
    tlog(QStringLiteral("Fetching changelog entries since version %1...").arg(lastSeen));
    BackendClient& backend = m_backend;
    Clock& clock = m_clock;
    std::vector<ChangelogEntry> rows;
    try {
        std::function<BackendQuery()> query = [&backend, &clock] {
            // Computed inside the query function, so each retry uses the current time: 365 × 86400
            // = 31,536,000 seconds back.
            const QString since = json::isoDateTime(clock.now().addSecs(-365LL * 86400));
            BackendQuery q = backend.from(QStringLiteral("app_versions"));
            q.select(QStringLiteral("*"))
                .gte(QStringLiteral("created_at"), since)
                .eq(QStringLiteral("status"), QStringLiteral("active"))
                .order(QStringLiteral("created_at"), false, false);
            return q;
        };
        rows = co_await retriedRows<ChangelogEntry>(query, m_clock);
    } catch (...) {
        tlog(QStringLiteral("Failed to fetch changelog entries: ") +
             describeException(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    std::vector<ChangelogEntry> kept;
    for (ChangelogEntry& row : rows)
        if (compareVersions(lastSeen, withoutPrefix(row.version)) == -1) kept.push_back(std::move(row));
    const auto count = kept.size();
    if (m_releaseNotes) m_releaseNotes->setChangelogEntries(std::move(kept), m_appVersion);
    tlog(QStringLiteral("Found %1 new changelog entries").arg(count));
}

} // namespace tarrow
