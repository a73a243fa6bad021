/*
 * Turns the key events the shared tap passes to handleKeyEvent into a hotkey. Modifier and
 * ordinary key presses are collected in press order, and each change rebuilds the display text.
 * While a modifier is active, each change also rebuilds a HotkeyData that is emitted through
 * hotkeyUpdated. Releasing the first key pressed schedules a duplicate check on the hub's clock: a
 * combination not in the existing list stops the recording and posts the change notification,
 * while a duplicate or rule break shows an error and stops later. A generation counter, bumped on
 * every start and stop, ties each delayed callback to one recording, and without a hub every delay
 * runs at once.
 */
#include "desktop/hotkeys/HotkeyRecorderModel.h"

#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/KeyCodes.h"

#include <algorithm>

namespace tarrow {

namespace {
const QString kBindingError = QStringLiteral("Hotkey Binding Error");

// A key counts as a modifier exactly when modifierKeyInfo knows it, so the recorder's modifier set
// is whatever that table holds.
bool isRecorderModifier(quint16 key)
{
    return modifierKeyInfo(key) != nullptr;
}

// Two fixed key codes that, while Function is among the active modifiers, are neither recorded nor
// refused by handleKeyDown and handleKeyUp.
bool isFnArrowKey(quint16 key)
{
    return key == 179 || key == 180;
}

// Takes its argument by value, so the caller's vector keeps its order; it is used to compare key
// lists without regard to order.
std::vector<std::uint16_t> sorted(std::vector<std::uint16_t> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

// Delegates so that both constructors register through setHub; with a null hub setHub returns at
// once, since m_hub also starts null.
HotkeyRecorderModel::HotkeyRecorderModel(QObject* parent) : HotkeyRecorderModel(nullptr, parent) {}

HotkeyRecorderModel::HotkeyRecorderModel(HotkeyRecorderHub* hub, QObject* parent) : QObject(parent)
{
    setHub(hub);
}

HotkeyRecorderModel::~HotkeyRecorderModel()
{
    // A recording in progress still holds a share of the hub's tap, so the hub is told here and
    // can remove the tap if this was the last recorder; assigning the flag directly emits no
    // isRecordingChanged from a dying object.
    if (m_isRecording) {
        m_isRecording = false;
        if (m_hub) m_hub->recordingStopped();
    }
}

void HotkeyRecorderModel::setHub(HotkeyRecorderHub* hub)
{
    if (m_hub == hub) return;
    // Stopping first returns the share of the tap to the old hub; once the pointer has moved,
    // recordingStopped would reach a hub that never saw the start.
    if (m_isRecording) stopRecording();
    m_hub = hub;
    if (m_hub) m_hub->registerModel(this);
    Q_EMIT hubChanged();
}

void HotkeyRecorderModel::setHotkeyType(const QString& type)
{
    if (m_hotkeyType == type) return;
    m_hotkeyType = type;
    Q_EMIT hotkeyTypeChanged();
}

void HotkeyRecorderModel::setExistingHotkeys(std::vector<HotkeyData> hotkeys)
{
    m_existing = std::move(hotkeys);
    Q_EMIT existingHotkeysChanged();
}

QVariantList HotkeyRecorderModel::existingHotkeysVariant() const
{
    QVariantList list;
    for (const HotkeyData& hotkey : m_existing)
        list.append(QVariant::fromValue(hotkey));
    return list;
}

void HotkeyRecorderModel::setExistingHotkeysVariant(const QVariantList& hotkeys)
{
    // Entries that do not hold a HotkeyData are dropped, so a QML list with foreign values shrinks
    // instead of failing.
    std::vector<HotkeyData> list;
    for (const QVariant& value : hotkeys) {
        if (value.canConvert<HotkeyData>()) list.push_back(value.value<HotkeyData>());
    }
    setExistingHotkeys(std::move(list));
}

QString HotkeyRecorderModel::displayText(const QVariant& hotkey)
{
    return hotkey.canConvert<HotkeyData>() ? hotkey.value<HotkeyData>().displayString() : QString();
}

void HotkeyRecorderModel::startRecording()
{
    tlog(QStringLiteral("🎬 Starting recording..."));
    // State is cleared and the generation bumped before the hub installs the tap, so a delayed
    // check or stop from an earlier recording cannot act on this one.
    ++m_generation;
    m_firstKeyPressed.reset();
    m_activeModifiers.clear();
    m_activeNonModifierKeys.clear();
    m_heldModifiers.clear();
    m_recorded.reset();
    setRecording(true);
    setDisplay(QStringLiteral("Press key(s)"));
    if (m_hub) m_hub->startTap();
}

void HotkeyRecorderModel::stopRecording()
{
    // Bumped before the early return, so stopping an idle model still voids any pending duplicate
    // check or delayed stop.
    ++m_generation;
    if (!m_isRecording) return;
    setRecording(false);
    if (m_hub) m_hub->recordingStopped();
}

void HotkeyRecorderModel::cancelRecording()
{
    // Only a running recording is cancelled; otherwise recordingCancelled is not emitted.
    if (!m_isRecording) return;
    tlog(QStringLiteral("Hotkey recording cancelled"));
    stopRecording();
    Q_EMIT recordingCancelled();
}

void HotkeyRecorderModel::setRecording(bool recording)
{
    if (m_isRecording == recording) return;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

void HotkeyRecorderModel::setDisplay(const QString& text)
{
    if (m_currentDisplay == text) return;
    m_currentDisplay = text;
    Q_EMIT currentDisplayChanged();
}

void HotkeyRecorderModel::handleKeyEvent(const KeyEvent& event)
{
    if (!m_isRecording) return;
    switch (event.type) {
    case KeyEventType::FlagsChanged:
        // takeModifierChange runs only for non-repeat changes, so m_heldModifiers follows real
        // transitions; a held modifier is added once.
        if (!event.isRepeat) handleFlagsChanged(event.keyCode, takeModifierChange(event));
        break;
    case KeyEventType::KeyDown:
        if (event.isRepeat) break;
        // Escape first of all is the keyboard's way out, not a key to bind.
        if (event.keyCode == VirtualKey::Escape && !m_firstKeyPressed) return cancelRecording();
        // Once a first key exists, Escape arrives here like any other key and is bound only with a
        // modifier already held.
        handleKeyDown(event.keyCode);
        break;
    case KeyEventType::KeyUp:
        handleKeyUp(event.keyCode);
        break;
    }
}

bool HotkeyRecorderModel::takeModifierChange(const KeyEvent& event)
{
    // The flag bit alone cannot tell a press from a release: Left and Right Shift (Alt, Super)
    // share one bit, so releasing one while the other is held leaves the bit set. A key this
    // recording saw go down is released by its next change.
    const quint16 key = event.keyCode;
    const quint64 bit = ModifierFlag::forKey(key);
    // Example: Left Shift down sets the shared bit and is not held, so it is down and inserted;
    // Right Shift down likewise; Left Shift up leaves the bit set by Right Shift, but Left is
    // held, so it is up and removed. A key with no flag bit alternates down, up, down on each
    // change.
    const bool down = !m_heldModifiers.contains(key) && (bit == 0 || (event.flags & bit));
    if (down)
        m_heldModifiers.insert(key);
    else
        m_heldModifiers.remove(key);
    return down;
}

void HotkeyRecorderModel::handleFlagsChanged(quint16 key, bool down)
{
    if (down) {
        if (!m_firstKeyPressed) m_firstKeyPressed = key;
        // A modifier already active may be pressed again; a fourth distinct modifier is refused,
        // the same limit handleKeyDown keeps.
        if (m_activeModifiers.contains(key) || m_activeModifiers.size() < 3) {
            if (!m_activeModifiers.contains(key)) m_activeModifiers.append(key);
            updateDisplay();
            buildRecordedHotkey();
        } else {
            showBindingError(kBindingError, QStringLiteral("You cannot bind more than 3 modifier keys"));
        }
        return;
    }
    // Releasing the first key ends the combination; it stays in m_activeModifiers, so it remains
    // the main key of the recorded hotkey.
    if (m_firstKeyPressed == key) {
        scheduleDuplicateCheck(); // the first key stays part of the combination
        return;
    }
    // updateDisplay prefers m_recorded, so once a combination has been built, releasing other
    // modifiers leaves the display showing it.
    m_activeModifiers.removeAll(key);
    updateDisplay();
}

void HotkeyRecorderModel::handleKeyDown(quint16 key)
{
    tlog(QStringLiteral("HotkeyRecorder keyDown: %1").arg(key)); // key codes only, never characters
    // Recorded before any check, so even a refused first key is the one whose release triggers the
    // duplicate check.
    if (!m_firstKeyPressed) m_firstKeyPressed = key;
    if (isRecorderModifier(key)) {
        if (!m_activeModifiers.contains(key) && m_activeModifiers.size() >= 3) {
            showBindingError(kBindingError, QStringLiteral("You cannot bind more than 3 modifier keys"));
            return;
        }
        addModifier(key);
        return;
    }
    // With Function held, these two keys are left out of the combination and raise no error.
    if (isFnArrowKey(key) && m_activeModifiers.contains(VirtualKey::Function)) return;
    // An ordinary key needs a modifier already down; pressed first, it is refused and not
    // recorded.
    if (m_activeModifiers.isEmpty()) {
        showBindingError(kBindingError, QStringLiteral("You must include at least one modifier key (%1)")
                                            .arg(shortcutModifierNames().join(QStringLiteral(", "))));
        return;
    }
    if (!m_activeNonModifierKeys.contains(key)) m_activeNonModifierKeys.append(key);
    updateDisplay();
    buildRecordedHotkey();
}

void HotkeyRecorderModel::addModifier(quint16 key)
{
    if (!m_activeModifiers.contains(key)) m_activeModifiers.append(key);
    updateDisplay();
    buildRecordedHotkey();
}

void HotkeyRecorderModel::handleKeyUp(quint16 key)
{
    // The first key is checked before its kind, so its release never removes it from either active
    // list.
    if (m_firstKeyPressed == key) {
        scheduleDuplicateCheck();
    } else if (isRecorderModifier(key)) {
        m_activeModifiers.removeAll(key);
        updateDisplay();
    } else if (isFnArrowKey(key) && m_activeModifiers.contains(VirtualKey::Function)) {
        updateDisplay();
    } else {
        m_activeNonModifierKeys.removeAll(key);
        updateDisplay();
    }
}

void HotkeyRecorderModel::buildRecordedHotkey()
{
    // Example: active modifiers [A, B] and keys [K] give main key A, additional [B] and others
    // [K]. With no modifier, or when makeModifierHotkey refuses, m_recorded keeps its last value.
    if (m_activeModifiers.isEmpty()) return;
    const quint16 main = m_activeModifiers.first();
    const std::vector<std::uint16_t> additional(m_activeModifiers.begin() + 1, m_activeModifiers.end());
    const std::vector<std::uint16_t> others(m_activeNonModifierKeys.begin(), m_activeNonModifierKeys.end());
    auto hotkey = makeModifierHotkey(main, additional, others);
    if (!hotkey) return;
    m_recorded = *hotkey;
    Q_EMIT hotkeyUpdated(QVariant::fromValue(*hotkey));
    updateDisplay();
}

void HotkeyRecorderModel::updateDisplay()
{
    if (m_recorded) {
        setDisplay(m_recorded->displayString());
        return;
    }
    if (m_activeModifiers.isEmpty() && m_activeNonModifierKeys.isEmpty()) {
        setDisplay(QStringLiteral("Press any key combination..."));
        return;
    }
    QStringList parts;
    for (quint16 key : m_activeModifiers) {
        if (const auto* info = modifierKeyInfo(key))
            parts.append(QString::fromUtf8(reinterpret_cast<const char*>(info->shortLabel)));
    }
    for (quint16 key : m_activeNonModifierKeys)
        parts.append(keyCodeCharacterName(key).value_or(QStringLiteral("Key") + QString::number(key)));
    setDisplay(parts.join(QStringLiteral(" + ")));
}

void HotkeyRecorderModel::scheduleDuplicateCheck()
{
    // Without a hub there is no clock, so the check runs at once.
    if (!m_hub) return checkDuplicate();
    // The captured generation ties the delayed check to this recording: a stop or restart within
    // the 100 ms bumps m_generation, and the check then does nothing.
    const quint64 generation = m_generation;
    m_hub->clock().singleShot(kDuplicateCheckMs, this, [this, generation] {
        if (generation == m_generation) checkDuplicate();
    });
}

bool HotkeyRecorderModel::isDuplicate(const HotkeyData& candidate) const
{
    // The monitor matches whole key sets: the same keys with another main key fire alike.
    auto keySet = [](const HotkeyData& h) {
        std::vector<std::uint16_t> keys = h.additionalModifiers;
        keys.push_back(h.keyCode);
        return sorted(keys);
    };
    // A duplicate needs the same key set, the same ordinary keys in any order and the same
    // modifier-only flag; e.g. main A with additional [B] equals main B with additional [A].
    for (const HotkeyData& existing : m_existing) {
        if (keySet(existing) == keySet(candidate) &&
            sorted(existing.nonModifierKeys) == sorted(candidate.nonModifierKeys) &&
            existing.isModifierOnlyTrigger == candidate.isModifierOnlyTrigger)
            return true;
    }
    return false;
}

void HotkeyRecorderModel::checkDuplicate()
{
    // With nothing recorded this falls through: the recording stops and the change is still
    // posted.
    if (m_recorded && isDuplicate(*m_recorded)) {
        showBindingError(QStringLiteral("Duplicate Hotkey"),
                         m_hotkeyType.isEmpty()
                             ? QStringLiteral("This hotkey is already in use")
                             : QStringLiteral("This hotkey is already used for ") + m_hotkeyType);
        return;
    }
    // Stopping before posting means listeners already see isRecording as false.
    stopRecording();
    NotificationCenter::shared().post(QString::fromLatin1(Notifications::HotkeyDidChange));
}

void HotkeyRecorderModel::showBindingError(const QString& title, const QString& message)
{
    if (m_hub) m_hub->showError(title, message);
    Q_EMIT invalidCombination();
    // The error shows at once, but the stop waits 500 ms on the hub's clock, and the recording
    // keeps taking keys until then. The captured generation drops this stop if another stop or
    // start came first; without a hub there is no toast and the stop is immediate.
    const quint64 generation = m_generation;
    if (!m_hub) return stopRecording();
    m_hub->clock().singleShot(kStopAfterErrorMs, this, [this, generation] {
        if (generation == m_generation) stopRecording();
    });
}

} // namespace tarrow
