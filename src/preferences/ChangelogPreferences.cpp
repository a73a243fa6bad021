/*
 * Keeps the last version whose release notes were seen, in changelog.json, and decides whether to
 * show the notes for the running version. If loading fails, the current state is saved as the
 * default. State sits behind a mutex because checkForChangelog reads it from any thread. The show
 * flag and the entries change only in tasks passed to runOnMain. setChangelogEntries runs the
 * check with the application's version, and markVersionAsSeen records the version, saves and
 * clears the flag.
 */
#include "preferences/ChangelogPreferences.h"

#include "models/JsonReader.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "preferences/AppFileManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <limits>

namespace tarrow {

namespace {

const QString kNewUserVersion = QStringLiteral("0.0.0");

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<qint64> parsePiece(QStringView piece)
{
    qsizetype i = 0;
    bool negative = false;
    // A sign is taken only in first place; a lone sign leaves no digits and is rejected.
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) negative = piece[i++] == u'-';
    if (i == piece.size()) return std::nullopt;
    // Accumulate negatively: the negative range is one larger.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checked before the step so value*10 - digit cannot pass min. For 9223372036854775808 the
        // last step yields exactly min, which a positive sign then rejects; "-9223372036854775808"
        // keeps it.
        if (value < (min + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == min) return std::nullopt;
        value = -value;
    }
    return value;
}

std::vector<qint64> versionNumbers(const QString& text)
{
    std::vector<qint64> numbers;
    // Pieces that fail to parse are dropped rather than counted as 0, so later numbers shift left:
    // "1.x.2" becomes [1, 2].
    for (const QStringView piece : QStringView(text).split(u'.', Qt::SkipEmptyParts))
        if (const auto n = parsePiece(piece)) numbers.push_back(*n);
    return numbers;
}

} // namespace

int compareVersionStrings(const QString& first, const QString& second)
{
    const auto a = versionNumbers(first);
    const auto b = versionNumbers(second);
    // The shorter list is padded with 0, so "1.2" equals "1.2.0", and "1.10" is greater than
    // "1.9".
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

ChangelogState ChangelogState::fromJson(const Json& object)
{
    JsonReader r(object);
    ChangelogState s;
    // Any exception from these reads makes JsonFileStore::load move the file aside and report
    // Corrupt.
    s.lastSeenVersion = r.required<QString>("lastSeenVersion");
    s.hasSeenChangelog = r.required<bool>("hasSeenChangelog");
    return s;
}

Json ChangelogState::toJson() const
{
    Json j = Json::object();
    j["lastSeenVersion"] = lastSeenVersion;
    j["hasSeenChangelog"] = hasSeenChangelog;
    return j;
}

ChangelogPreferences::ChangelogPreferences(AppFileManager& files, QString appVersion, QObject* parent)
    : QObject(parent), m_store(files.preferencesFile(QStringLiteral("changelog.json")),
                               QStringLiteral("Error saving changelog state: ")),
      m_appVersion(std::move(appVersion))
{
    loadState();
}

ChangelogState ChangelogPreferences::state() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_state;
}

void ChangelogPreferences::changeState(const std::function<void(ChangelogState&)>& fn)
{
    {
        QMutexLocker lock(&m_stateMutex);
        // The lock is released before the signals, so slots can call state() without deadlocking
        // on this mutex.
        fn(m_state);
    }
    Q_EMIT stateChanged();
    Q_EMIT displayChanged();
}

void ChangelogPreferences::loadState()
{
    const auto result = m_store.load<ChangelogState>(&ChangelogState::fromJson, [this](ChangelogState s) {
        changeState([&s](ChangelogState& state) { state = s; });
    });
    // Both Missing and Corrupt write the state back, and at that point it still holds the
    // defaults.
    if (result == JsonFileStore::LoadResult::Loaded) return;
    saveState();
    tlog(QStringLiteral("Created default changelog state"));
}

bool ChangelogPreferences::saveState()
{
    const ChangelogState current = state();
    if (!m_store.save(current.toJson())) return false;
    tlog(QStringLiteral("Saved changelog state: last seen version ") + current.lastSeenVersion);
    return true;
}

void ChangelogPreferences::setShouldShowChangelog(bool show)
{
    if (m_shouldShowChangelog == show) return;
    m_shouldShowChangelog = show;
    Q_EMIT shouldShowChangelogChanged();
    Q_EMIT displayChanged();
}

void ChangelogPreferences::checkForChangelog(const QString& currentVersion)
{
    const QString lastSeen = state().lastSeenVersion;
    // A new user has no notes to catch up on, so the running version is stored as seen and nothing
    // is shown.
    if (lastSeen == kNewUserVersion) {
        tlog(QStringLiteral(
                 "First time user detected, marking current version %1 as seen without showing changelog")
                 .arg(currentVersion));
        runOnMain([this, currentVersion] { markVersionAsSeen(currentVersion); }, this);
        return;
    }
    // Only an older stored version shows the notes; an equal or newer one, such as "2.0" against
    // "1.9", clears the flag.
    if (compareVersionStrings(lastSeen, currentVersion) == -1) {
        runOnMain([this] { setShouldShowChangelog(true); }, this);
        tlog(QStringLiteral("Should show changelog: last seen %1, current %2").arg(lastSeen, currentVersion));
        return;
    }
    runOnMain([this] { setShouldShowChangelog(false); }, this);
}

void ChangelogPreferences::markVersionAsSeen(const QString& version)
{
    changeState([&version](ChangelogState& s) { s.lastSeenVersion = version; });
    changeState([](ChangelogState& s) { s.hasSeenChangelog = true; });
    saveState();
    runOnMain([this] { setShouldShowChangelog(false); }, this);
}

void ChangelogPreferences::setChangelogEntries(QList<ChangelogEntry> entries)
{
    runOnMain(
        [this, entries = std::move(entries)] {
            m_changelogEntries = entries;
            Q_EMIT changelogEntriesChanged();
            Q_EMIT displayChanged();
            // With an empty application version, entries are stored but no check runs.
            if (!m_appVersion.isEmpty()) checkForChangelog(m_appVersion);
        },
        this);
}

bool ChangelogPreferences::shouldDisplayChangelog() const
{
    // The sentinel test keeps the notes hidden while no version is recorded as seen, whatever the
    // flag says.
    return m_shouldShowChangelog && !m_changelogEntries.isEmpty() &&
           state().lastSeenVersion != kNewUserVersion;
}

} // namespace tarrow
