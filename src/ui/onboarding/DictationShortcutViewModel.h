#pragma once

#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "models/HotkeyData.h"
#include "ui/onboarding/OnboardingToast.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class HotkeyRecorderHub;
class KeyMonitor;
class NotificationCenter;
class UserPreferences;

// The shortcut step: while it is on screen it borrows the key monitor's press and release
// handlers (isolated: no dictation) to light its key box; and the sheet's Save.
class DictationShortcutViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingServices")
    Q_PROPERTY(bool isKeyPressed READ isKeyPressed NOTIFY isKeyPressedChanged)
    Q_PROPERTY(QVariant currentHotkey READ currentHotkeyVariant NOTIFY currentHotkeyChanged)
    Q_PROPERTY(QString currentHotkeyText READ currentHotkeyText NOTIFY currentHotkeyChanged)
    Q_PROPERTY(HotkeyRecorderHub* recorderHub READ recorderHub CONSTANT)
public:
    DictationShortcutViewModel(KeyMonitor& keyMonitor, UserPreferences& preferences,
                               NotificationCenter& notifications, HotkeyRecorderHub* recorderHub,
                               OnboardingToast toast, QObject* parent = nullptr);
    ~DictationShortcutViewModel() override;

    bool isKeyPressed() const { return m_isKeyPressed; }
    const HotkeyData& currentHotkey() const { return m_currentHotkey; }
    QVariant currentHotkeyVariant() const { return QVariant::fromValue(m_currentHotkey); }
    QString currentHotkeyText() const { return m_currentHotkey.displayString(); }
    HotkeyRecorderHub* recorderHub() const { return m_recorderHub; }

    Q_INVOKABLE void startKeyMonitoring();
    Q_INVOKABLE void stopKeyMonitoring();
    // Queues the stored shortcut into currentHotkey (on "HotkeyDidChange").
    Q_INVOKABLE void updateCurrentHotkey();
    // The stored primary shortcut, for the sheet to start from.
    Q_INVOKABLE QVariant storedHotkey() const;
    // The sheet's Save: stores the shortcut as the primary dictation hotkey, announces it and
    // shows the outcome. The caller dismisses the sheet afterwards.
    Q_INVOKABLE bool saveShortcut(const QVariant& hotkey);
    bool saveShortcut(const HotkeyData& hotkey);

Q_SIGNALS:
    void isKeyPressedChanged();
    void currentHotkeyChanged();

private:
    void setKeyPressed(bool pressed);

    KeyMonitor& m_keyMonitor;
    UserPreferences& m_preferences;
    NotificationCenter& m_notifications;
    HotkeyRecorderHub* m_recorderHub;
    OnboardingToast m_toast;
    quint64 m_observer = 0;
    bool m_monitoring = false;
    bool m_isKeyPressed = false;
    HotkeyData m_currentHotkey;
};

} // namespace tarrow
