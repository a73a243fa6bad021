/*
 * Drives the onboarding shortcut step. While monitoring is on, it swaps the key monitor's press
 * and release handlers for ones that set isKeyPressed on the main thread. saveShortcut writes the
 * hotkey to preferences and posts HotkeyDidChange, which this model also observes to refresh
 * currentHotkey. The destructor removes the observer and, if monitoring is still on, stops it.
 */
#include "ui/onboarding/DictationShortcutViewModel.h"

#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/UserPreferences.h"

#include <QPointer>

namespace tarrow {

namespace {
// The same name is posted by saveShortcut and observed in the constructor.
const QString kHotkeyDidChange = QStringLiteral("HotkeyDidChange");
}

DictationShortcutViewModel::DictationShortcutViewModel(KeyMonitor& keyMonitor, UserPreferences& preferences,
                                                       NotificationCenter& notifications,
                                                       HotkeyRecorderHub* recorderHub, OnboardingToast toast,
                                                       QObject* parent)
    : QObject(parent), m_keyMonitor(keyMonitor), m_preferences(preferences), m_notifications(notifications),
      m_recorderHub(recorderHub), m_toast(std::move(toast)),
      m_currentHotkey(preferences.preferences().hotkeyData)
{
    m_observer = m_notifications.addObserver(kHotkeyDidChange, this,
                                             [this](const QVariantMap&) { updateCurrentHotkey(); });
}

DictationShortcutViewModel::~DictationShortcutViewModel()
{
    m_notifications.removeObserver(m_observer);
    // A page torn down without its leave action still gives the monitor back.
    if (m_monitoring) stopKeyMonitoring();
}

void DictationShortcutViewModel::startKeyMonitoring()
{
    m_keyMonitor.onFunctionKeyPress = nullptr;
    m_keyMonitor.onFunctionKeyRelease = nullptr;
    m_keyMonitor.isolateCallback = true;
    QPointer<DictationShortcutViewModel> self(this);
    // The handlers only queue work onto the main thread, and the QPointer drops that work if the
    // model has been destroyed by the time it runs.
    m_keyMonitor.onFunctionKeyPress = [self] {
        runOnMain([self] {
            if (self) self->setKeyPressed(true);
        });
    };
    m_keyMonitor.onFunctionKeyRelease = [self] {
        runOnMain([self] {
            if (self) self->setKeyPressed(false);
        });
    };
    m_monitoring = true;
}

void DictationShortcutViewModel::stopKeyMonitoring()
{
    m_keyMonitor.isolateCallback = false;
    m_keyMonitor.onFunctionKeyPress = nullptr;
    m_keyMonitor.onFunctionKeyRelease = nullptr;
    m_monitoring = false;
    // Resetting the pressed state keeps the key box from staying lit when no release arrives.
    setKeyPressed(false);
}

void DictationShortcutViewModel::updateCurrentHotkey()
{
    QPointer<DictationShortcutViewModel> self(this);
    // The stored value is read when the queued call runs, and the signal fires only if it differs
    // from the current one.
    runOnMain([self] {
        if (!self) return;
        const HotkeyData stored = self->m_preferences.preferences().hotkeyData;
        if (stored == self->m_currentHotkey) return;
        self->m_currentHotkey = stored;
        emit self->currentHotkeyChanged();
    });
}

QVariant DictationShortcutViewModel::storedHotkey() const
{
    return QVariant::fromValue(m_preferences.preferences().hotkeyData);
}

bool DictationShortcutViewModel::saveShortcut(const QVariant& hotkey)
{
    // A value that cannot convert to HotkeyData is refused without touching preferences.
    if (!hotkey.canConvert<HotkeyData>()) return false;
    return saveShortcut(hotkey.value<HotkeyData>());
}

bool DictationShortcutViewModel::saveShortcut(const HotkeyData& hotkey)
{
    m_preferences.update([&](Preferences& p) { p.hotkeyData = hotkey; });
    // The returned result and the toast follow this save only. The hotkey list is updated
    // afterwards: its first entry is replaced, or, when it is empty, it becomes a one-entry list.
    const bool saved = m_preferences.savePreferences();
    if (!m_preferences.preferences().hotkeyDataArray.empty())
        m_preferences.updateHotkey(0, hotkey);
    else
        m_preferences.setHotkeyDataArray({hotkey});
    m_notifications.post(kHotkeyDidChange);
    if (m_toast) {
        // A shortcut that did not reach the file is not reported as saved.
        if (saved)
            m_toast(QStringLiteral("Shortcut preference saved!"),
                    QStringLiteral("You will use this shortcut to start dictation."),
                    NewBarToastType::success, 4.0);
        else
            m_toast(QStringLiteral("Shortcut not saved"),
                    QStringLiteral("Your settings could not be written. Please try again."),
                    NewBarToastType::error, 4.0);
    }
    return saved;
}

void DictationShortcutViewModel::setKeyPressed(bool pressed)
{
    // Emits only on an actual change.
    if (pressed == m_isKeyPressed) return;
    m_isKeyPressed = pressed;
    emit isKeyPressedChanged();
}

} // namespace tarrow
