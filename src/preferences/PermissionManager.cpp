#include "preferences/PermissionManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/system/Permissions.h"

#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tarrow {

PermissionManager::PermissionManager(Permissions& permissions, Clock& clock, QObject* parent)
    : QObject(parent), m_permissions(permissions), m_clock(clock),
      m_presenter([](const PermissionToast& toast) { tlog(toast.title + QStringLiteral(": ") + toast.text); })
{
}

void PermissionManager::setGranted(bool granted)
{
    if (m_granted == granted) return;
    m_granted = granted;
    Q_EMIT accessibilityPermissionGrantedChanged();
}

void PermissionManager::assignLater(bool granted)
{
    // Called from worker threads: queued to the application, not to this object, which may be gone
    // by the time the call is posted (an event posted to a deleted object crashes the program at
    // the latest when the application cleans up its queue).
    runOnMain([self = QPointer<PermissionManager>(this), granted] {
        if (self) self->setGranted(granted);
    });
}

bool PermissionManager::checkAccessibilityPermission()
{
    const bool trusted = m_permissions.isAccessibilityTrusted(false);
    assignLater(trusted);
    return trusted;
}

void PermissionManager::requestAccessibilityPermission()
{
    // The prompt talks to the session bus: keep it off the caller's thread.
    Permissions* permissions = &m_permissions;
    QThreadPool::globalInstance()->start([permissions] { permissions->isAccessibilityTrusted(true); });
    if (m_poll) return; // one poll serves every request
    m_poll = m_clock.repeating(pollIntervalMs, this, [this] { pollTick(); });
}

void PermissionManager::pollTick()
{
    if (m_checkRunning) return; // a slow bus: the previous check is still waiting for its answer
    m_checkRunning = true;
    Permissions* permissions = &m_permissions;
    QPointer<PermissionManager> self(this);
    QThreadPool::globalInstance()->start([permissions, self] {
        const bool trusted = permissions->isAccessibilityTrusted(false);
        runOnMain([self, trusted] {
            if (!self) return;
            self->m_checkRunning = false;
            if (!trusted) return;
            self->setGranted(true);
            if (self->m_poll) {
                self->m_poll->stop();
                self->m_poll->deleteLater();
                self->m_poll = nullptr;
            }
        });
    });
}

QCoro::Task<> PermissionManager::checkPermissions()
{
    // Both reads may block (the sound server, the accessibility bus): they run on a worker.
    QPointer<PermissionManager> self(this);
    Permissions* permissions = &m_permissions;
    auto microphone = QtConcurrent::run([permissions] { return permissions->microphoneStatus(); });
    const MicrophoneAuthorization status = co_await microphone;
    if (!self) co_return;
    if (status != MicrophoneAuthorization::authorized) showMicrophoneError();
    auto trust = QtConcurrent::run([permissions] { return permissions->isAccessibilityTrusted(false); });
    const bool trusted = co_await trust;
    if (!self) co_return;
    assignLater(trusted);
    if (!trusted) showAccessibilityError();
}

void PermissionManager::requestMicrophonePermission()
{
    Permissions* permissions = &m_permissions;
    m_permissions.requestMicrophoneAccess([permissions](bool granted) {
        if (!granted) permissions->openSettings(SettingsPane::microphone);
    });
}

void PermissionManager::showError(const QString& title, const QString& text, SettingsPane pane)
{
    Permissions* permissions = &m_permissions;
    PermissionToast toast{title, text, 7.0, [permissions, pane] { permissions->openSettings(pane); }};
    runOnMain(
        [this, toast] {
            if (m_presenter) m_presenter(toast);
        },
        this);
}

void PermissionManager::showMicrophoneError()
{
    showError(QStringLiteral("Microphone Error"),
              QStringLiteral("Tarrow needs microphone access to function."), SettingsPane::microphone);
}

void PermissionManager::showAccessibilityError()
{
    showError(QStringLiteral("Accessibility Error"),
              QStringLiteral("Tarrow needs accessibility access to function."), SettingsPane::accessibility);
}

} // namespace tarrow
