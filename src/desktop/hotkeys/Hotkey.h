#pragma once

#include <QList>
#include <QSet>
#include <optional>

namespace tarrow {

struct Preferences;

// A hotkey as the key monitor matches it.
struct Hotkey
{
    enum class Kind { dictation, commandMode, handsFreeToggle };

    QSet<quint16> requiredKeys; // every key that must be held
    Kind kind = Kind::dictation;
    bool blocksPhysicalEvent = true; // matched key events are swallowed

    bool operator==(const Hotkey&) const = default;
};

// The hotkeys of the settings, in matching order: dictation, then command mode, then hands-free
// toggle. Each entry's key, additional modifiers and non-modifier keys are its required keys.
QList<Hotkey> currentHotkeys(const Preferences& preferences);

// The hotkey that an event of `key` completes: among the hotkeys whose keys are all held (with
// `key` added when `addKey`) and include `key`, the one with the most keys; the earlier on a tie.
std::optional<Hotkey> matchHotkey(const QList<Hotkey>& hotkeys, const QSet<quint16>& pressed, quint16 key,
                                  bool addKey);

} // namespace tarrow
