#pragma once

#include "desktop/hotkeys/DictationController.h"
#include "desktop/hotkeys/Hotkey.h"
#include "desktop/hotkeys/KeyboardState.h"
#include "platform/foundation/Clock.h"
#include "platform/input/EventTap.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace tarrow {

class TranscriptionState;

// The application-wide keyboard tap that turns the hotkeys of the settings into dictation
// actions: press, quick tap, double tap, hands-free toggle and command mode, Escape to cancel.
// Everything runs on the main thread; every time and timer comes from the Clock.
class KeyMonitor : public QObject
{
    Q_OBJECT
public:
    using HotkeySource = std::function<QList<Hotkey>()>;

    static constexpr qint64 quickTapMs = 400;
    static constexpr qint64 doubleTapMs = 600;

    // Installs the tap at once when armed. `hotkeys` is asked afresh for every event.
    KeyMonitor(std::unique_ptr<EventTap> tap, HotkeySource hotkeys, TranscriptionState& state, Clock& clock,
               QObject* parent = nullptr, bool armed = true);
    ~KeyMonitor() override;

    // Handlers; an unset one is skipped.
    std::function<void()> onFunctionKeyPress;
    std::function<void()> onFunctionKeyRelease;
    std::function<void(bool shiftHeld)> onEnterKeyPress;
    std::function<void()> onCancel;
    // Reports every matched hotkey press/release raw to the first two handlers (shortcut tests).
    bool isolateCallback = false;
    // While it answers true (the lock screen is up) hotkeys do nothing and every key passes.
    std::function<bool()> isSessionLocked;

    void setController(DictationController* controller) { m_controller = controller; }
    EventTap& eventTap() { return *m_tap; }
    const KeyboardState& state() const { return m_state; }

    // Machine sleep removes the tap, wake installs a new one; held keys and timings survive.
    void sleep();
    void wake();

    // Disarmed (nobody signed in), no tap is installed: keys reach the applications and nothing
    // records. Disarming forgets the held keys and cancels a dictation the keys started.
    void setArmed(bool armed);
    bool isArmed() const { return m_armed; }

    // Tells the tap which keys it may have to swallow; called when the hotkeys change.
    void refreshSwallowableKeys();

    // One event through the monitor; true when it is to be swallowed.
    bool handleEvent(const KeyEvent& event);

private:
    void setupEventTap();
    void removeEventTap();
    void tapDisabledBySystem();
    void handleDictationKey(bool press);
    void handleHandsFreeToggleKey(bool press);
    void handleCommandModeKey(bool press);
    void quickTapExpired();
    TranscriptionStatus status() const;
    TranscriptionMode mode() const;
    void setMode(TranscriptionMode mode);
    void call(const std::function<void()>& handler) const;
    bool isBusy() const; // recording or initializing

    std::unique_ptr<EventTap> m_tap;
    HotkeySource m_hotkeys;
    TranscriptionState& m_flags;
    Clock& m_clock;
    DictationController* m_controller = nullptr;
    KeyboardState m_state;
    std::optional<qint64> m_pressStartMs;
    std::optional<qint64> m_lastReleaseMs;
    ClockTimer* m_tapTimer; // the pending quick-tap cancel
    bool m_armed;
    bool m_asleep = false;
};

} // namespace tarrow
