/*
 * Receives every key event from its EventTap through handleEvent, keeps the held keys in
 * KeyboardState and matches them against the current hotkey list to drive a DictationController.
 * The matched kinds are hold-to-talk with quick-tap cancel and double-tap hands-free, a hands-free
 * toggle and command mode. Times come from the Clock's elapsed milliseconds, and one single-shot
 * timer holds the pending quick-tap cancel. Mode changes are mirrored into the shared
 * TranscriptionState flags. The tap is installed only while armed and awake, as sleep, wake and
 * setArmed decide.
 */
#include "desktop/hotkeys/KeyMonitor.h"

#include "desktop/hotkeys/TranscriptionState.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/input/KeyCodes.h"

namespace tarrow {

using Status = TranscriptionStatus::Kind;

KeyMonitor::KeyMonitor(std::unique_ptr<EventTap> tap, HotkeySource hotkeys, TranscriptionState& state,
                       Clock& clock, QObject* parent, bool armed)
    : QObject(parent), m_tap(std::move(tap)), m_hotkeys(std::move(hotkeys)), m_flags(state), m_clock(clock),
      m_tapTimer(clock.createTimer(this)), m_armed(armed)
{
    // Single-shot, so each quick tap restarts the one pending cancel instead of queueing more.
    m_tapTimer->setSingleShot(true);
    connect(m_tapTimer, &ClockTimer::timeout, this, &KeyMonitor::quickTapExpired);
    connect(m_tap.get(), &EventTap::disabledBySystem, this, &KeyMonitor::tapDisabledBySystem);
    if (m_armed) setupEventTap();
}

KeyMonitor::~KeyMonitor()
{
    removeEventTap();
}

void KeyMonitor::setupEventTap()
{
    // On failure nothing is installed and the swallowable keys are not pushed, so the monitor
    // passes every key until the next setupEventTap.
    if (!m_tap->install([this](const KeyEvent& event) { return handleEvent(event); })) {
        tlog(QStringLiteral("🔴 Failed to create event tap – check accessibility perms."));
        return;
    }
    refreshSwallowableKeys();
}

void KeyMonitor::removeEventTap()
{
    m_tap->remove();
}

void KeyMonitor::sleep()
{
    m_asleep = true;
    removeEventTap();
}

void KeyMonitor::wake()
{
    m_asleep = false;
    // Waking while disarmed installs nothing; a later setArmed(true) does.
    if (m_armed) setupEventTap();
}

void KeyMonitor::setArmed(bool armed)
{
    if (armed == m_armed) return;
    m_armed = armed;
    if (armed) {
        // Arming while asleep only records the flag; wake installs the tap.
        if (!m_asleep) setupEventTap();
        return;
    }
    removeEventTap();
    // The keys held now are never seen to go up: start from nothing at the next arming.
    m_state = KeyboardState{};
    m_pressStartMs.reset();
    m_lastReleaseMs.reset();
    m_tapTimer->stop();
    // Only a dictation still recording or initializing is cancelled; one already transcribing is
    // left alone.
    if (m_controller && isBusy()) m_controller->cancelRecording(false);
}

void KeyMonitor::tapDisabledBySystem()
{
    if (!m_tap->isInstalled()) return;
    // Re-enabling in place is tried first; only a tap that stays disabled is removed and installed
    // again through runOnMain.
    m_tap->setEnabled(true);
    tlog(QStringLiteral("🔄 Event tap was disabled by system, re-enabled it"));
    if (m_tap->isEnabled()) return;
    tlog(QStringLiteral("Event tap re-enable failed"));
    runOnMain(
        [this] {
            removeEventTap();
            setupEventTap();
        },
        this);
}

void KeyMonitor::refreshSwallowableKeys()
{
    // Escape is always swallowable for cancelling; a hotkey that uses Function also makes Globe
    // swallowable, matching the Globe check in handleEvent.
    QSet<quint16> keys{VirtualKey::Escape};
    for (const Hotkey& hotkey : m_hotkeys()) {
        keys.unite(hotkey.requiredKeys);
        if (hotkey.requiredKeys.contains(VirtualKey::Function)) keys.insert(VirtualKey::Globe);
    }
    m_tap->setSwallowableKeys(keys);
}

bool KeyMonitor::handleEvent(const KeyEvent& event)
{
    const quint16 key = event.keyCode;
    if (isSessionLocked && isSessionLocked()) {
        // Keys typed into the lock screen are its own; the held-key set stays true.
        if (!event.isRepeat) m_state.update(event);
        return false;
    }
    // Repeats never change state or fire handlers; they are swallowed only when the held keys plus
    // this key equal some hotkey exactly, e.g. held {A} with a repeating K is swallowed for hotkey
    // {A, K}.
    if (event.type == KeyEventType::KeyDown && event.isRepeat) {
        const QSet<quint16> held = m_state.pressed + QSet<quint16>{key};
        for (const Hotkey& hotkey : m_hotkeys())
            if (hotkey.requiredKeys == held) return true;
        return false;
    }
    // Updated before matching, so pressed already reflects this event: a modifier just pressed is
    // in the set and one just released is not.
    m_state.update(event);

    if (event.type == KeyEventType::KeyDown) {
        // Enter is reported on every key down, hotkey or not, and is not swallowed for that.
        if (key == VirtualKey::Return && onEnterKeyPress) onEnterKeyPress(event.flags & ModifierFlag::Shift);
        const Status s = status().kind();
        if (key == VirtualKey::Escape &&
            (s == Status::recording || s == Status::initializing || s == Status::transcribing)) {
            // The cancel ends this press: its release, a pending tap cancel or a double tap must
            // not act on a dictation that is already over.
            m_pressStartMs.reset();
            m_lastReleaseMs.reset();
            m_tapTimer->stop();
            call(onCancel);
            return true;
        }
    }
    // Globe never reaches hotkey matching; it is swallowed whenever some hotkey uses Function.
    if (key == VirtualKey::Globe) {
        for (const Hotkey& hotkey : m_hotkeys())
            if (hotkey.requiredKeys.contains(VirtualKey::Function)) return true;
        return false;
    }

    const bool isModifierChange = event.type == KeyEventType::FlagsChanged && VirtualKey::isModifierKey(key);
    const bool release =
        event.type == KeyEventType::KeyUp || (isModifierChange && !m_state.pressed.contains(key));
    const auto match = matchHotkey(m_hotkeys(), m_state.pressed, key, release);
    // Events that match no hotkey pass through to the application.
    if (!match) return false;
    const bool press =
        event.type == KeyEventType::KeyDown || (isModifierChange && m_state.pressed.contains(key));

    // In isolate mode the kind-specific logic, timers and flags are skipped.
    if (isolateCallback) {
        call(press ? onFunctionKeyPress : onFunctionKeyRelease);
    } else {
        switch (match->kind) {
        case Hotkey::Kind::dictation:
            handleDictationKey(press);
            break;
        case Hotkey::Kind::commandMode:
            handleCommandModeKey(press);
            break;
        case Hotkey::Kind::handsFreeToggle:
            handleHandsFreeToggleKey(press);
            break;
        }
    }
    // Swallowing follows the matched hotkey even when its handler ignored the event.
    return match->blocksPhysicalEvent;
}

void KeyMonitor::handleDictationKey(bool press)
{
    const Status s = status().kind();
    if (s == Status::transcribing) return;
    // Trace: a press at 0 ms while idle starts recording; release at 150 ms is a quick tap (not
    // over 400) and starts the 400 ms cancel; a press at 300 ms finds the timer active and 300 -
    // 150 < 600, so it turns into hands-free. A key held 500 ms and released stops through
    // onFunctionKeyRelease.
    const qint64 now = m_clock.elapsedMs();
    if (press) {
        // A second press counts as a double tap only while the first tap's cancel is still pending;
        // later, the cancel has run and the press is a fresh one.
        if (m_tapTimer->isActive() && m_lastReleaseMs && now - *m_lastReleaseMs < doubleTapMs) {
            m_tapTimer->stop();
            setMode(TranscriptionMode::handsFree);
            m_flags.set(false, true, true, m_flags.isCopilotMode);
            return;
        }
        // A press during recording, such as hands-free, stops it.
        if (s == Status::recording) {
            call(onFunctionKeyRelease);
            m_lastReleaseMs.reset();
            return;
        }
        m_pressStartMs = now;
        // Only idle or completed starts a new recording; other states just note the press start.
        if (s == Status::idle || s == Status::completed) {
            m_flags.reset();
            call(onFunctionKeyPress);
        }
        return;
    }
    // Hands-free ignores releases, and a release with no pending press start does nothing.
    if (mode() == TranscriptionMode::handsFree || !m_pressStartMs) return;
    const qint64 held = now - *m_pressStartMs;
    m_lastReleaseMs = now;
    m_pressStartMs.reset();
    if (held > quickTapMs) {
        call(onFunctionKeyRelease);
        m_lastReleaseMs.reset();
        return;
    }
    m_tapTimer->start(quickTapMs);
    // Marks the quick tap in the shared flags and keeps the other three as they are.
    m_flags.set(true, m_flags.isDoubleTap, m_flags.isHandsFreeMode, m_flags.isCopilotMode);
}

void KeyMonitor::quickTapExpired()
{
    // A double tap stops the timer first, so this runs for a lone quick tap; the mode check also
    // covers hands-free reached by the toggle key.
    if (mode() == TranscriptionMode::handsFree) return;
    tlog(QStringLiteral("Recording canceled"));
    if (m_controller) m_controller->cancelRecording(false);
}

void KeyMonitor::handleHandsFreeToggleKey(bool press)
{
    const Status s = status().kind();
    // Only presses count. A press starts recording in hands-free, and while busy it either stops a
    // hands-free recording or switches a hold-to-talk one to hands-free.
    if (s == Status::transcribing || !press) return;
    if (isBusy()) {
        if (mode() == TranscriptionMode::handsFree) {
            call(onFunctionKeyRelease);
            m_lastReleaseMs.reset();
        } else {
            setMode(TranscriptionMode::handsFree);
        }
        return;
    }
    m_flags.reset();
    call(onFunctionKeyPress);
    setMode(TranscriptionMode::handsFree);
}

void KeyMonitor::handleCommandModeKey(bool press)
{
    if (status().kind() == Status::transcribing) return;
    // A release always goes to the release handler, and so does a press while busy in command
    // mode; a busy press otherwise switches to command mode.
    if (!press || (isBusy() && mode() == TranscriptionMode::copilot)) {
        call(onFunctionKeyRelease);
        m_lastReleaseMs.reset();
        return;
    }
    if (isBusy()) {
        setMode(TranscriptionMode::copilot);
        return;
    }
    m_flags.reset();
    // The mode is set before the press handler runs.
    setMode(TranscriptionMode::copilot);
    call(onFunctionKeyPress);
}

bool KeyMonitor::isBusy() const
{
    const Status s = status().kind();
    return s == Status::recording || s == Status::initializing;
}

TranscriptionStatus KeyMonitor::status() const
{
    return m_controller ? m_controller->status() : TranscriptionStatus{};
}

TranscriptionMode KeyMonitor::mode() const
{
    return m_controller ? m_controller->mode() : TranscriptionMode::normal;
}

void KeyMonitor::setMode(TranscriptionMode mode)
{
    if (m_controller) m_controller->setMode(mode);
    // Flags are only set here; they are cleared by m_flags.reset() when a new recording starts.
    if (mode == TranscriptionMode::handsFree)
        m_flags.set(m_flags.isQuickTap, m_flags.isDoubleTap, true, m_flags.isCopilotMode);
    if (mode == TranscriptionMode::copilot)
        m_flags.set(m_flags.isQuickTap, m_flags.isDoubleTap, m_flags.isHandsFreeMode, true);
}

void KeyMonitor::call(const std::function<void()>& handler) const
{
    if (handler) handler();
}

} // namespace tarrow
