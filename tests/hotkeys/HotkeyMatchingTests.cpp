// Which hotkey a key event completes, and how the held-key set follows key events.
#include "desktop/hotkeys/Hotkey.h"
#include "desktop/hotkeys/KeyboardState.h"
#include "models/Preferences.h"
#include "platform/input/KeyCodes.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using Kind = Hotkey::Kind;
constexpr quint16 Fn = VirtualKey::Function, Space = VirtualKey::Space, LShift = VirtualKey::Shift,
                  LCtrl = VirtualKey::Control, A = VirtualKey::A;

// Every test hotkey gets true for its third field.
Hotkey hk(QSet<quint16> keys, Kind kind)
{
    return Hotkey{std::move(keys), kind, true};
}

TEST(MatchHotkey, PicksTheLargestCompleteHotkeyThatContainsTheEventKey)
{
    const QList<Hotkey> hotkeys = {hk({Fn}, Kind::dictation), hk({Fn, Space}, Kind::dictation),
                                   hk({LCtrl, LShift}, Kind::commandMode),
                                   hk({LShift, LCtrl}, Kind::handsFreeToggle), hk({}, Kind::dictation)};
    struct Case
    {
        const char* name;
        QSet<quint16> pressed;
        quint16 key;
        // When set, key counts as held even though pressed lacks it, as on a release event.
        bool addKey;
        std::optional<int> expected; // index into hotkeys
    };
    const Case cases[] = {
        {"Fn alone", {Fn}, Fn, false, 0},
        {"Fn release adds the key back", {}, Fn, true, 0},
        {"extra held Shift does not prevent a match", {Fn, LShift}, Fn, false, 0},
        {"Space while Fn held completes Fn+Space", {Fn, Space}, Space, false, 1},
        {"Fn pressed while Space held is the larger hotkey", {Fn, Space}, Fn, false, 1},
        {"a hotkey matches only events of its own keys", {Fn, A}, A, false, std::nullopt},
        {"incomplete hotkey", {LCtrl}, LCtrl, false, std::nullopt},
        {"tie goes to the earlier list", {LCtrl, LShift}, LShift, false, 2},
        {"nothing held", {}, Space, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected rule: among hotkeys whose keys are all held and that include key, the one with
        // the most keys wins, and a tie goes to the earlier entry.
        const auto match = matchHotkey(hotkeys, c.pressed, c.key, c.addKey);
        ASSERT_EQ(match.has_value(), c.expected.has_value());
        if (match) {
            // Comparing with the list entry checks both the key set and the kind.
            EXPECT_EQ(*match, hotkeys[*c.expected]);
        }
    }
}

TEST(CurrentHotkeys, TakesTheThreeListsInOrderWithAllTheirKeys)
{
    Preferences prefs;
    // The main key and both extra-key lists all end up in one key set, as the expected value
    // shows.
    HotkeyData command = *makeModifierHotkey(58, {56}, {49});
    HotkeyData handsFree = *makeModifierHotkey(61, {}, {});
    prefs.hotkeyDataArray = {defaultFnHotkey()};
    prefs.commandModeHotkeyDataArray = {command};
    prefs.handsFreeModeHotkeyDataArray = {handsFree};
    // The lists come in the order dictation, command mode, hands-free, one Hotkey per stored
    // entry, each tagged with its list's kind.
    EXPECT_EQ(currentHotkeys(prefs),
              (QList<Hotkey>{hk({63}, Kind::dictation), hk({58, 56, 49}, Kind::commandMode),
                             hk({61}, Kind::handsFreeToggle)}));
}

TEST(KeyboardState, FollowsKeyAndFlagEvents)
{
    KeyboardState state;
    // Feeds one event and returns the held set after it; every call passes false as the last
    // KeyEvent field.
    const auto apply = [&](KeyEventType type, quint16 key, quint64 flags) {
        state.update(KeyEvent{type, key, flags, false});
        return state.pressed;
    };
    using T = KeyEventType;
    EXPECT_EQ(apply(T::FlagsChanged, Fn, ModifierFlag::Function), QSet<quint16>{Fn});
    EXPECT_EQ(apply(T::KeyDown, Space, ModifierFlag::Function), (QSet<quint16>{Fn, Space}));
    EXPECT_EQ(apply(T::KeyUp, Space, ModifierFlag::Function), QSet<quint16>{Fn});
    // Each flags change decides for its own key only: by that key's bit.
    EXPECT_EQ(apply(T::FlagsChanged, LShift, ModifierFlag::Shift), (QSet<quint16>{Fn, LShift}));
    // A flags change for Fn that carries only the Shift bit releases Fn, while Shift stays held.
    EXPECT_EQ(apply(T::FlagsChanged, Fn, ModifierFlag::Shift), QSet<quint16>{LShift});
    EXPECT_EQ(apply(T::FlagsChanged, LShift, 0), QSet<quint16>{});
    // The special F-keys carry no flag: a flags change always releases them.
    EXPECT_EQ(apply(T::KeyDown, VirtualKey::SpecialF5, 0), QSet<quint16>{VirtualKey::SpecialF5});
    EXPECT_EQ(apply(T::FlagsChanged, VirtualKey::SpecialF5, 0), QSet<quint16>{});
    // The Globe key never enters the set; a non-modifier flags change (Caps Lock) always does.
    EXPECT_EQ(apply(T::KeyDown, VirtualKey::Globe, 0), QSet<quint16>{});
    EXPECT_EQ(apply(T::FlagsChanged, VirtualKey::CapsLock, 0), QSet<quint16>{VirtualKey::CapsLock});
}

} // namespace
} // namespace tarrow
