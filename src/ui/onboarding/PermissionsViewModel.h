#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tarrow {

class AppRelauncher;
class Clock;
class ClockTimer;
class PermissionManager;
class Permissions;
class UrlOpener;

// The permissions step: whether the microphone and accessibility are granted, the requests for
// both, and the restart offered under "Having issues?". canProceed = both granted.
class PermissionsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingServices")
    Q_PROPERTY(bool microphonePermissionGranted READ microphonePermissionGranted NOTIFY
                   microphonePermissionGrantedChanged)
    Q_PROPERTY(bool accessibilityPermissionGranted READ accessibilityPermissionGranted NOTIFY
                   accessibilityPermissionGrantedChanged)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY canProceedChanged)
public:
    static constexpr qint64 kMicrophonePollMs = 1000;
    static inline const QString kHelpArticlePath =
        QStringLiteral("/en/articles/10876111-setting-up-permissions-microphone-accessibility-etc");

    // Checks both grants at once (off the main thread; the flags follow a turn later).
    PermissionsViewModel(Permissions& permissions, PermissionManager& manager, Clock& clock,
                         AppRelauncher& relauncher, UrlOpener& urls, QObject* parent = nullptr);
    ~PermissionsViewModel() override;

    bool microphonePermissionGranted() const { return m_microphone; }
    bool accessibilityPermissionGranted() const { return m_accessibility; }
    bool canProceed() const { return m_canProceed; }

    Q_INVOKABLE void checkPermissions();
    // Asks; a refusal opens the sound settings. Then polls every second until granted.
    Q_INVOKABLE void requestMicrophonePermission();
    // Prompts through the permission manager and follows its published flag.
    Q_INVOKABLE void requestAccessibilityPermission();
    // Both rows back to "Allow", then a new instance of the app replaces this one.
    Q_INVOKABLE void resetAndRelaunch();
    Q_INVOKABLE void openHelpCenter();
    int runningPolls() const;

Q_SIGNALS:
    void microphonePermissionGrantedChanged();
    void accessibilityPermissionGrantedChanged();
    void canProceedChanged();

private:
    void setMicrophone(bool granted);
    void setAccessibility(bool granted);
    void updateCanProceed();
    void pollMicrophone(QPointer<ClockTimer> timer);

    Permissions& m_permissions;
    PermissionManager& m_manager;
    Clock& m_clock;
    AppRelauncher& m_relauncher;
    UrlOpener& m_urls;
    QList<QPointer<ClockTimer>> m_polls;
    QMetaObject::Connection m_followManager;
    bool m_microphone = false;
    bool m_accessibility = false;
    bool m_canProceed = false;
};

} // namespace tarrow
