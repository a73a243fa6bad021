#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarrow {

// One recorded keyboard shortcut. Key codes are the virtual key codes of the US layout that
// preferences.json stores (the input layer maps the desktop's key codes onto them).
struct HotkeyData
{
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    QString keyName;
    std::vector<std::uint16_t> additionalModifiers;
    std::vector<std::uint16_t> nonModifierKeys;
    bool isModifierOnlyTrigger = false;
    bool isRightModifier = false;

    static constexpr std::uint64_t functionKeyFlag = 0x800000;
    static constexpr std::uint16_t fnKeyCode = 63;

    // Same trigger, same extra keys in any order, same kind; name, flags and side do not count.
    bool operator==(const HotkeyData& other) const;

    QString displayString() const;

    // Throws DecodeError when keyCode, modifiers or keyName is missing or of the wrong type.
    static HotkeyData fromJson(const Json& object);
    Json toJson() const;
};

struct ModifierKeyInfo
{
    std::uint16_t keyCode;
    const char* name;
    const char8_t* shortLabel;
    bool isRightSide;
};

const ModifierKeyInfo* modifierKeyInfo(std::uint16_t keyCode);
std::optional<QString> keyCodeCharacterName(std::uint16_t keyCode);
// What screens call the Fn key: the key that plays it on this desktop.
QString fnKeyLabel();
// The modifier keys a shortcut can be made of on this desktop, as screens name them.
QStringList shortcutModifierNames();
// The record for a trigger from the modifier key table; nullopt for any other key code.
std::optional<HotkeyData> makeModifierHotkey(std::uint16_t keyCode,
                                             std::vector<std::uint16_t> additionalModifiers,
                                             std::vector<std::uint16_t> nonModifierKeys);
// The Fn key alone: the default dictation shortcut.
const HotkeyData& defaultFnHotkey();

std::vector<HotkeyData> hotkeyListFromJson(const Json& array, const char* key);
Json hotkeyListToJson(const std::vector<HotkeyData>& list);

} // namespace tarrow
