/*
 * Drives the home page: word statistics taken from the session's current user, a tip index
 * advanced by a repeating clock timer, and a position in the checklist of tutorial videos. The
 * constructor loads the user's stats at once, starts the tip timer, subscribes to user changes and
 * picks the first unfinished video. Each stats update also posts the word count through the
 * notification center. Because the checklist store emits nothing here, every tick and every index
 * or stats change emits pageChanged, so QML re-reads the video and hotkey properties.
 */
#include "ui/dashboard/HomeViewModel.h"

#include "account/SessionManager.h"
#include "models/HotkeyData.h"
#include "models/Tarrow101Item.h"
#include "overlay/SafeLinks.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/ChecklistPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/components/CompactCountText.h"

namespace tarrow {

HomeViewModel::HomeViewModel(SessionManager& session, ChecklistPreferences& checklist,
                             UserPreferences& preferences, NotificationCenter& notifications, Clock& clock,
                             UrlOpener& urls, QObject* parent)
    : QObject(parent), m_session(session), m_checklist(checklist), m_preferences(preferences),
      m_notifications(notifications), m_clock(clock), m_urls(urls)
{
    // Runs before bindToUser so the properties hold values at once; the queued delivery later sets
    // the same user again.
    updateFromUser();
    startTipTimer();
    bindToUser();
    selectFirstIncompleteVideo();
}

const QStringList& HomeViewModel::tips()
{
    static const QStringList list{
        QStringLiteral(
            "Press the assigned shortcut, then say 'Hey Tarrow' to start using voice commands and AI "
            "features."),
        QStringLiteral("Double tap your hotkey (%1 or other) to activate hands-free mode!")
            .arg(fnKeyLabel())};
    return list;
}

qint64 HomeViewModel::meanWordsPerMinute(const std::vector<qint64>& values)
{
    if (values.empty()) return 0;
    // Summed in 128 bits: a long history of large values must not wrap.
    __int128 sum = 0;
    for (qint64 v : values)
        sum += v;
    // Integer division truncates: {10, 11} sums to 21 and gives 10.
    return qint64(sum / __int128(values.size()));
}

QString HomeViewModel::wordsSpokenText() const
{
    return compactCountText(m_wordsSpoken);
}
QString HomeViewModel::savedMinutesText() const
{
    return compactCountText(savedMinutes());
}
QString HomeViewModel::wordsPerMinuteText() const
{
    return compactCountText(averageWordsPerMinute());
}

void HomeViewModel::setStats(qint64 words, std::vector<qint64> perMinute)
{
    m_wordsSpoken = words;
    m_wordsPerMinuteData = std::move(perMinute);
    Q_EMIT statsChanged();
    Q_EMIT pageChanged();
}

void HomeViewModel::postWordCount(qint64 words)
{
    m_notifications.post(QString::fromLatin1(Notifications::WordsSpokenUpdated),
                         {{QStringLiteral("wordCount"), QVariant::fromValue(words)}});
}

void HomeViewModel::updateFromUser()
{
    const auto& user = m_session.currentUser();
    // With no user the stats become zero, and a count of zero is still posted.
    setStats(user ? user->wordsSpoken : 0,
             user ? user->wordsPerMinuteArray.value_or(std::vector<qint64>{}) : std::vector<qint64>{});
    postWordCount(m_wordsSpoken);
}

void HomeViewModel::bindToUser()
{
    // Delivered on the next turn, like every later user; signing out (no user) is dropped.
    auto deliver = [this] {
        const auto& user = m_session.currentUser();
        if (!user) return;
        setStats(user->wordsSpoken, user->wordsPerMinuteArray.value_or(std::vector<qint64>{}));
        postWordCount(user->wordsSpoken);
    };
    // Using this as the context object ties the connection's life to this model, so no call
    // arrives after it is destroyed.
    connect(&m_session, &SessionManager::currentUserChanged, this, deliver, Qt::QueuedConnection);
    // One extra queued run re-delivers the current user after construction.
    QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

void HomeViewModel::startTipTimer()
{
    m_tipTimer = m_clock.repeating(tipIntervalMs, this, [this] { nextTip(); });
}

void HomeViewModel::nextTip()
{
    // Wraps around: with the two tips the index goes 0, 1, 0.
    m_currentTipIndex = (m_currentTipIndex + 1) % int(tips().size());
    Q_EMIT currentTipIndexChanged();
    // The page redraws on every tick and so picks up checklist and hotkey changes.
    Q_EMIT pageChanged();
}

void HomeViewModel::setCurrentVideoIndex(int index)
{
    if (index == m_currentVideoIndex) return;
    m_currentVideoIndex = index;
    Q_EMIT currentVideoIndexChanged();
    Q_EMIT pageChanged();
}

void HomeViewModel::selectFirstIncompleteVideo()
{
    const auto& items = m_checklist.checklistItems();
    // When every item is done the index stays where it was, which is 0 on a new model.
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].isCompleted) {
            setCurrentVideoIndex(i);
            return;
        }
}

std::optional<Tarrow101Item> HomeViewModel::currentVideo() const
{
    const auto& items = m_checklist.checklistItems();
    // The stored index is not clamped to the checklist, so it is checked on each read.
    if (m_currentVideoIndex < 0 || m_currentVideoIndex >= items.size()) return std::nullopt;
    return items[m_currentVideoIndex];
}

QVariantMap HomeViewModel::currentVideoMap() const
{
    const auto video = currentVideo();
    if (!video) return {};
    return {{QStringLiteral("title"), video->title},
            {QStringLiteral("videoURL"), video->videoURL},
            {QStringLiteral("isCompleted"), video->isCompleted}};
}

QString HomeViewModel::videoArea() const
{
    const auto& items = m_checklist.checklistItems();
    const bool anyOpen =
        std::any_of(items.begin(), items.end(), [](const auto& i) { return !i.isCompleted; });
    // An empty checklist has no open item and so also reads as completed.
    if (!anyOpen) return QStringLiteral("completed");
    return currentVideo() ? QStringLiteral("video") : QStringLiteral("none");
}

QString HomeViewModel::hotkeyText() const
{
    return m_preferences.preferences().hotkeyData.displayString();
}

void HomeViewModel::markVideoCompleted()
{
    const int i = m_currentVideoIndex;
    if (i < 0 || i >= m_checklist.checklistItems().size()) return;
    // The item is marked by id in the store, and the store's list is read again afterwards.
    m_checklist.markItemCompleted(m_checklist.checklistItems()[i].id);
    const auto& items = m_checklist.checklistItems();
    // Forward only: open items before i come back when the page is made again.
    for (int j = i + 1; j < items.size(); ++j)
        if (!items[j].isCompleted) {
            setCurrentVideoIndex(j);
            return;
        }
    // With nothing open after i, the index still advances one step onto a finished item; for
    // example, marking item 1 of 3 moves to 2. On the last item the index stays, and only
    // pageChanged is sent so videoArea is re-read.
    if (m_currentVideoIndex < items.size() - 1)
        setCurrentVideoIndex(m_currentVideoIndex + 1);
    else
        Q_EMIT pageChanged();
}

void HomeViewModel::openCurrentVideo()
{
    const auto video = currentVideo();
    if (!video) return;
    const QUrl url(video->videoURL, QUrl::StrictMode);
    // Only web pages: a checklist file must not open local files or other schemes.
    if (isOpenableLink(url)) m_urls.open(url);
}

} // namespace tarrow
