#pragma once

#include "overlay/NewBarToastType.h"
#include "overlay/ToastButtonView.h"
#include "platform/foundation/Clock.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tarrow {

// One bar toast's state: its texts, its type and the share of its lifetime still left. The progress
// timer ticks every 50 ms on the Clock; a pause (hover) shifts the start so paused time never counts.
class NewBarToastViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the toast presenter")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY typeChanged)
    Q_PROPERTY(QColor iconColor READ iconColor NOTIFY typeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isDismissing READ isDismissing WRITE setDismissing NOTIFY isDismissingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool hasButton READ hasButton CONSTANT)
    Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)
    Q_PROPERTY(QUrl buttonSource READ buttonSource CONSTANT)
    Q_PROPERTY(QVariantMap buttonProperties READ buttonProperties CONSTANT)

public:
    static constexpr qint64 tickMs = 50;

    NewBarToastViewModel(QString title, QString description, NewBarToastType type, double duration,
                         ToastButtonView buttonView, Clock& clock, QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString description() const { return m_description; }
    // The description looked up in the string table, its inline Markdown rendered for the view.
    Q_INVOKABLE QString descriptionHtml(const QColor& linkColor) const;
    NewBarToastType type() const { return m_type; }
    QString iconName() const;
    QColor iconColor() const;
    double progress() const { return m_progress; }
    double duration() const { return m_duration; }
    bool isDismissing() const { return m_isDismissing; }
    void setDismissing(bool dismissing);
    bool isPaused() const { return m_isPaused; }
    bool isTimerRunning() const { return m_timer != nullptr; }
    bool hasButton() const { return !m_buttonView.isEmpty(); }
    QString buttonTitle() const { return m_buttonView.title; }
    QUrl buttonSource() const { return m_buttonView.source; }
    QVariantMap buttonProperties() const { return m_buttonView.properties; }

    // Run by dismiss; the panel installs it.
    std::function<void()> onHide;
    // Opens a link of the description; tests replace it.
    std::function<void(const QUrl&)> urlOpener;

    void start();
    void startTimer();
    void updateProgress();
    // The hover pause.
    Q_INVOKABLE void setPaused(bool paused);
    // A later toast lies over this one: its time stands still as while hovered.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }
    void dismiss();

    // The close button: the card plays its exit, the panel stays until the timer runs out.
    Q_INVOKABLE void dismissCard() { setDismissing(true); }
    // The trailing text button: runs the caller's action, then closes this toast.
    Q_INVOKABLE void triggerButton();
    // A caller's own trailing view closes its toast with toast.requestClose().
    Q_INVOKABLE void requestClose() { Q_EMIT closeRequested(); }
    // Opens only http and https links.
    Q_INVOKABLE bool openLink(const QString& link);

Q_SIGNALS:
    void titleChanged();
    void descriptionChanged();
    void typeChanged();
    void progressChanged();
    void isDismissingChanged();
    void isPausedChanged();
    // Asks the panel to run its exit (the trailing button's or a custom view's close).
    void closeRequested();

private:
    void stopTimer();
    // Paused while hovered or covered; the start moves on by each pause's length.
    void updatePause();

    Clock& m_clock;
    QString m_title;
    QString m_description;
    NewBarToastType m_type;
    double m_progress = 1.0;
    double m_duration;
    QPointer<ClockTimer> m_timer;
    std::optional<qint64> m_startMs; // Clock::elapsedMs
    std::optional<qint64> m_pausedAtMs;
    bool m_isPaused = false;
    bool m_hovered = false;
    bool m_covered = false;
    bool m_isDismissing = false;
    ToastButtonView m_buttonView;
};

} // namespace tarrow
