#pragma once

#include <QtGlobal>

namespace tarrow {

// Key codes above the platform layer are the virtual key codes of the US keyboard layout that
// preferences.json stores (key positions, not characters). The Linux backend maps X11 keycodes to
// them by position; Right Ctrl plays the Fn key there.
namespace VirtualKey {
inline constexpr quint16 A = 0;
inline constexpr quint16 C = 8;
inline constexpr quint16 V = 9;
inline constexpr quint16 L = 37;
inline constexpr quint16 Return = 36;
inline constexpr quint16 Tab = 48;
inline constexpr quint16 Space = 49;
inline constexpr quint16 Delete = 51;
inline constexpr quint16 Escape = 53;
inline constexpr quint16 RightCommand = 54;
inline constexpr quint16 Command = 55;
inline constexpr quint16 Shift = 56;
inline constexpr quint16 CapsLock = 57;
inline constexpr quint16 Option = 58;
inline constexpr quint16 Control = 59;
inline constexpr quint16 RightShift = 60;
inline constexpr quint16 RightOption = 61;
inline constexpr quint16 RightControl = 62;
inline constexpr quint16 Function = 63;
// Help on Apple keyboards: the same position as Insert.
inline constexpr quint16 Insert = 114;
inline constexpr quint16 SpecialF5 = 176;
inline constexpr quint16 SpecialF4 = 177;
inline constexpr quint16 SpecialF6 = 178;
inline constexpr quint16 Globe = 179;

// The keys whose presses and releases arrive as flags-changed events.
constexpr bool isModifierKey(quint16 code)
{
    switch (code) {
    case SpecialF5:
    case SpecialF4:
    case SpecialF6:
    case Control:
    case RightControl:
    case Option:
    case RightOption:
    case Shift:
    case RightShift:
    case Command:
    case RightCommand:
    case Function:
        return true;
    default:
        return false;
    }
}
} // namespace VirtualKey

// Modifier-flag bits of a key event.
namespace ModifierFlag {
inline constexpr quint64 Shift = 1ull << 17;
inline constexpr quint64 Control = 1ull << 18;
inline constexpr quint64 Option = 1ull << 19;
inline constexpr quint64 Command = 1ull << 20;
inline constexpr quint64 Function = 1ull << 23;
inline constexpr quint64 All = Shift | Control | Option | Command | Function;

// The flag a modifier key sets while held; 0 for other keys.
constexpr quint64 forKey(quint16 code)
{
    switch (code) {
    case VirtualKey::Command:
    case VirtualKey::RightCommand:
        return Command;
    case VirtualKey::Shift:
    case VirtualKey::RightShift:
        return Shift;
    case VirtualKey::Option:
    case VirtualKey::RightOption:
        return Option;
    case VirtualKey::Control:
    case VirtualKey::RightControl:
        return Control;
    case VirtualKey::Function:
        return Function;
    default:
        return 0;
    }
}
} // namespace ModifierFlag

} // namespace tarrow
