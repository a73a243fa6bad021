/*
 * Declares the home page view model over references to the session, checklist, preferences,
 * notification center, clock and URL opener, all of which must outlive it. The statistics are a
 * 64-bit word count plus a per-minute history whose mean is computed on read. The derived minutes
 * and text forms are recomputed from these on every read.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace tarrow {

class ChecklistPreferences;
class Clock;
class ClockTimer;
class NotificationCenter;
class SessionManager;
class UrlOpener;
class UserPreferences;
struct Tarrow101Item;

// The home page's statistics (64-bit throughout), the current tutorial video and the tip tick.
class HomeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(qint64 wordsSpoken READ wordsSpoken NOTIFY statsChanged)
    Q_PROPERTY(qint64 savedMinutes READ savedMinutes NOTIFY statsChanged)
    Q_PROPERTY(qint64 averageWordsPerMinute READ averageWordsPerMinute NOTIFY statsChanged)
    Q_PROPERTY(QString wordsSpokenText READ wordsSpokenText NOTIFY statsChanged)
    Q_PROPERTY(QString savedMinutesText READ savedMinutesText NOTIFY statsChanged)
    Q_PROPERTY(QString wordsPerMinuteText READ wordsPerMinuteText NOTIFY statsChanged)
    Q_PROPERTY(int currentTipIndex READ currentTipIndex NOTIFY currentTipIndexChanged)
    Q_PROPERTY(int currentVideoIndex READ currentVideoIndex NOTIFY currentVideoIndexChanged)
    // Re-read on every change and on the tip tick: the checklist store is not observable.
    Q_PROPERTY(QVariantMap currentVideo READ currentVideoMap NOTIFY pageChanged)
    Q_PROPERTY(QString videoArea READ videoArea NOTIFY pageChanged)
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY pageChanged)

public:
    // Five seconds per tip, so with two tips a full cycle takes ten seconds.
    static constexpr qint64 tipIntervalMs = 5000;

    HomeViewModel(SessionManager& session, ChecklistPreferences& checklist, UserPreferences& preferences,
                  NotificationCenter& notifications, Clock& clock, UrlOpener& urls,
                  QObject* parent = nullptr);

    static const QStringList& tips();
    static qint64 meanWordsPerMinute(const std::vector<qint64>& values);

    qint64 wordsSpoken() const { return m_wordsSpoken; }
    // The raw history as last set from the user.
    const std::vector<qint64>& wordsPerMinuteData() const { return m_wordsPerMinuteData; }
    // Integer division at 40 words per minute: 1000 words gives 25 minutes, and 39 words gives 0.
    qint64 savedMinutes() const { return m_wordsSpoken / 40; }
    qint64 averageWordsPerMinute() const { return meanWordsPerMinute(m_wordsPerMinuteData); }
    QString wordsSpokenText() const;
    QString savedMinutesText() const;
    QString wordsPerMinuteText() const;
    int currentTipIndex() const { return m_currentTipIndex; }
    int currentVideoIndex() const { return m_currentVideoIndex; }
    // Returned by value; nullopt when the index falls outside the checklist.
    std::optional<Tarrow101Item> currentVideo() const;
    QVariantMap currentVideoMap() const;
    // "video", "completed" (every item done, or none) or "none" (index past the open items).
    QString videoArea() const;
    QString hotkeyText() const;

    // Reads the current user synchronously and always posts the word count, which is zero when
    // nobody is signed in.
    void updateFromUser();
    void selectFirstIncompleteVideo();
    // Called by the tip timer; a direct call advances the index the same way.
    void nextTip();
    Q_INVOKABLE void markVideoCompleted();
    // Opens the current video's address when it is a web address.
    Q_INVOKABLE void openCurrentVideo();

Q_SIGNALS:
    void statsChanged();
    void currentTipIndexChanged();
    void currentVideoIndexChanged();
    void pageChanged();

private:
    void bindToUser();
    void startTipTimer();
    void setStats(qint64 words, std::vector<qint64> perMinute);
    void setCurrentVideoIndex(int index);
    void postWordCount(qint64 words);

    SessionManager& m_session;
    ChecklistPreferences& m_checklist;
    UserPreferences& m_preferences;
    NotificationCenter& m_notifications;
    Clock& m_clock;
    UrlOpener& m_urls;
    qint64 m_wordsSpoken = 0;
    std::vector<qint64> m_wordsPerMinuteData;
    // Index into tips(), always below its size because nextTip wraps it.
    int m_currentTipIndex = 0;
    // Not bounded by the checklist size, so readers range-check it.
    int m_currentVideoIndex = 0;
    // Guarded pointer: it reads as null once the timer object is destroyed.
    QPointer<ClockTimer> m_tipTimer;
};

} // namespace tarrow
