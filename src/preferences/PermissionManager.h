#pragma once

#include "platform/foundation/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace tarrow {

class Permissions;
enum class SettingsPane;

// What a missing grant shows: an error bar toast whose "Open" button opens the settings page.
struct PermissionToast
{
    QString title;
    QString text;
    double seconds = 7.0;
    std::function<void()> open;
};

// The one place that asks for the microphone and accessibility grants, publishes whether the
// accessibility trust is granted, waits for it after a prompt, and shows a toast for a missing
// grant. The published value changes only on the main thread, a turn after the check.
class PermissionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool accessibilityPermissionGranted READ accessibilityPermissionGranted NOTIFY
                   accessibilityPermissionGrantedChanged)
public:
    using ToastPresenter = std::function<void(const PermissionToast&)>;
    static constexpr qint64 pollIntervalMs = 100;

    PermissionManager(Permissions& permissions, Clock& clock, QObject* parent = nullptr);

    bool accessibilityPermissionGranted() const { return m_granted; }

    // The trust answer now; the property takes it on the next main-thread turn. Any thread, as long
    // as the manager outlives the call.
    bool checkAccessibilityPermission();
    // A trust answer read elsewhere (on a worker that holds no pointer to the manager), handed in
    // on the main thread: published at once.
    void publishAccessibilityTrust(bool trusted) { setGranted(trusted); }
    // Prompts, then polls every 0.1 s (off the main thread) until trust is granted. A second call
    // joins the running poll.
    Q_INVOKABLE void requestAccessibilityPermission();
    // Microphone first, then accessibility: a toast for each missing grant.
    QCoro::Task<> checkPermissions();
    // Asks for the microphone; opens its settings page when access is not granted.
    Q_INVOKABLE void requestMicrophonePermission();
    // Queue their toast on the main thread and return at once.
    void showMicrophoneError();
    void showAccessibilityError();

    // Shows a toast on the main thread; the app shell wires it to the bar toasts.
    void setToastPresenter(ToastPresenter presenter) { m_presenter = std::move(presenter); }
    bool isPolling() const { return m_poll != nullptr; }

Q_SIGNALS:
    void accessibilityPermissionGrantedChanged();

private:
    void setGranted(bool granted);
    void assignLater(bool granted);
    void pollTick();
    void showError(const QString& title, const QString& text, SettingsPane pane);

    Permissions& m_permissions;
    Clock& m_clock;
    ToastPresenter m_presenter;
    QPointer<ClockTimer> m_poll;
    bool m_checkRunning = false;
    bool m_granted = false;
};

} // namespace tarrow
