/*
 * Turns the three preference lists into key-set hotkeys and decides which hotkey a key event
 * completes.
 */
#include "desktop/hotkeys/Hotkey.h"

#include "models/Preferences.h"

namespace tarrow {

namespace {
void appendAll(QList<Hotkey>& out, const std::vector<HotkeyData>& list, Hotkey::Kind kind)
{
    for (const HotkeyData& data : list) {
        Hotkey hotkey;
        hotkey.kind = kind;
        // The key code, additional modifiers and non-modifier keys merge into one set, so repeated
        // keys collapse. blocksPhysicalEvent keeps its default of true.
        hotkey.requiredKeys.insert(data.keyCode);
        for (auto key : data.additionalModifiers)
            hotkey.requiredKeys.insert(key);
        for (auto key : data.nonModifierKeys)
            hotkey.requiredKeys.insert(key);
        out.append(hotkey);
    }
}
} // namespace

QList<Hotkey> currentHotkeys(const Preferences& preferences)
{
    QList<Hotkey> hotkeys;
    appendAll(hotkeys, preferences.hotkeyDataArray, Hotkey::Kind::dictation);
    appendAll(hotkeys, preferences.commandModeHotkeyDataArray, Hotkey::Kind::commandMode);
    appendAll(hotkeys, preferences.handsFreeModeHotkeyDataArray, Hotkey::Kind::handsFreeToggle);
    return hotkeys;
}

std::optional<Hotkey> matchHotkey(const QList<Hotkey>& hotkeys, const QSet<quint16>& pressed, quint16 key,
                                  bool addKey)
{
    QSet<quint16> keys = pressed;
    if (addKey) keys.insert(key);
    const Hotkey* best = nullptr;
    for (const Hotkey& hotkey : hotkeys) {
        // The event's own key must belong to the hotkey, so a press of some unrelated key never
        // completes a hotkey that is already held.
        if (hotkey.requiredKeys.isEmpty() || !hotkey.requiredKeys.contains(key)) continue;
        // This is a subset test: every required key must be among the held keys.
        if (!keys.contains(hotkey.requiredKeys)) continue;
        // Held {cmd, shift} with the event key space match both {cmd, space} and {cmd, shift,
        // space}, and the three-key hotkey wins. The strict comparison keeps the earlier hotkey on
        // a tie.
        if (!best || hotkey.requiredKeys.size() > best->requiredKeys.size()) best = &hotkey;
    }
    if (!best) return std::nullopt;
    // A copy is returned because `best` points into `hotkeys`.
    return *best;
}

} // namespace tarrow
