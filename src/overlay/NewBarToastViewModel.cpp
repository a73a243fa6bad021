/*
 * Drives a bar toast's countdown. start records the start time on the Clock, and a 50 ms repeating
 * timer recomputes progress, which falls from 1 to 0 over the duration and calls dismiss at zero.
 * Hover and being covered both feed one pause flag; ending a pause moves the start time forward by
 * the paused span, so the time left is unchanged. dismiss stops the timer and runs onHide, which
 * the owning panel installs.
 */
#include "overlay/NewBarToastViewModel.h"

#include "models/ColorFromHex.h"
#include "overlay/SafeLinks.h"
#include "overlay/ToastText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <cmath>

namespace tarrow {

NewBarToastViewModel::NewBarToastViewModel(QString title, QString description, NewBarToastType type,
                                           double duration, ToastButtonView buttonView, Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_clock(clock), m_title(std::move(title)), m_description(std::move(description)),
      m_type(type), m_duration(duration), m_buttonView(std::move(buttonView))
{
    // By default links go to the desktop's handler; tests swap urlOpener.
    urlOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QString NewBarToastViewModel::descriptionHtml(const QColor& linkColor) const
{
    // The description is a key of the string table, shown as it is when there is no entry.
    const QByteArray key = m_description.toUtf8();
    return toastDescriptionHtml(QCoreApplication::translate("Localizable", key.constData()), linkColor);
}

QString NewBarToastViewModel::iconName() const
{
    return toastTypeStyle(m_type).iconName;
}

QColor NewBarToastViewModel::iconColor() const
{
    return colorFromHex(toastTypeStyle(m_type).colorHex);
}

void NewBarToastViewModel::setDismissing(bool dismissing)
{
    if (m_isDismissing == dismissing) return;
    m_isDismissing = dismissing;
    Q_EMIT isDismissingChanged();
    // A leaving card takes no input, so no pointer event would end its hover pause; nor does it
    // wait for what lies over it.
    if (!dismissing) return;
    m_hovered = false;
    m_covered = false;
    updatePause();
}

void NewBarToastViewModel::start()
{
    // start resets progress and both pause reasons, so a restart begins full and unpaused.
    m_startMs = m_clock.elapsedMs();
    m_progress = 1.0;
    Q_EMIT progressChanged();
    m_isPaused = false;
    m_hovered = false;
    m_covered = false;
    m_pausedAtMs.reset();
    startTimer();
}

void NewBarToastViewModel::startTimer()
{
    stopTimer();
    // The tick holds a guarded pointer, so a tick after the model is gone does nothing; ticks
    // while paused are skipped, so progress holds still.
    QPointer<NewBarToastViewModel> self(this);
    m_timer = m_clock.repeating(tickMs, this, [self] {
        if (self && !self->m_isPaused) self->updateProgress();
    });
}

void NewBarToastViewModel::updateProgress()
{
    if (!m_startMs) return;
    // With a 5 s duration and 2 s elapsed, p = 1 - 2/5 = 0.6; from 5 s on, p is clamped to 0 and
    // dismiss runs.
    const double elapsed = double(m_clock.elapsedMs() - *m_startMs) / 1000.0;
    double p = 1.0 - elapsed / m_duration;
    if (!(p >= 0.0)) p = 0.0; // negative or not a number (a zero duration)
    if (p != m_progress) {
        m_progress = p;
        Q_EMIT progressChanged();
    }
    if (p <= 0.0) dismiss();
}

void NewBarToastViewModel::setPaused(bool paused)
{
    m_hovered = paused;
    updatePause();
}

void NewBarToastViewModel::setCovered(bool covered)
{
    m_covered = covered;
    updatePause();
}

void NewBarToastViewModel::updatePause()
{
    const bool paused = m_hovered || m_covered;
    if (paused == m_isPaused) return;
    m_isPaused = paused;
    if (paused) {
        m_pausedAtMs = m_clock.elapsedMs();
    } else {
        // Started at 1000 ms, paused at 3000, resumed at 5000: the start moves to 3000, so elapsed
        // time after the resume is still 2000 ms, as it was at the pause.
        if (m_pausedAtMs && m_startMs) *m_startMs += m_clock.elapsedMs() - *m_pausedAtMs;
        m_pausedAtMs.reset();
    }
    Q_EMIT isPausedChanged();
}

void NewBarToastViewModel::dismiss()
{
    stopTimer();
    if (onHide) onHide();
}

void NewBarToastViewModel::stopTimer()
{
    // deleteLater rather than delete, because stopTimer can run from inside the timer's own tick
    // (updateProgress, then dismiss).
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

void NewBarToastViewModel::triggerButton()
{
    // The action runs first, so it acts while the toast is still open.
    if (m_buttonView.action) m_buttonView.action();
    if (m_buttonView.closesToast) Q_EMIT closeRequested();
}

bool NewBarToastViewModel::openLink(const QString& link)
{
    const QUrl url(link);
    // A link that isOpenableLink rejects returns false and never reaches the opener.
    if (!isOpenableLink(url)) return false;
    if (urlOpener) urlOpener(url);
    return true;
}

} // namespace tarrow
