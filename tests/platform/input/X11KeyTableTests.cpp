// The position table between X11 keycodes and virtual key codes: one key per code, both ways.
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11KeyTable.h"

#include <QHash>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

TEST(X11KeyTable, EveryMappedKeyHasOnePositionAndMapsBack)
{
    QHash<quint16, unsigned> seen;
    for (unsigned code = 0; code < 256; ++code) {
        const auto key = X11KeyTable::virtualKey(code);
        if (!key) continue;
        EXPECT_FALSE(seen.contains(*key))
            << "virtual key " << *key << " at " << seen.value(*key) << " and " << code;
        seen.insert(*key, code);
        EXPECT_EQ(X11KeyTable::x11Keycode(*key), code);
    }
    // Spot checks by position (evdev + 8): A, V, Escape, Return, Space, Left Super, Right Ctrl.
    EXPECT_EQ(X11KeyTable::virtualKey(38), VirtualKey::A);
    EXPECT_EQ(X11KeyTable::virtualKey(55), VirtualKey::V);
    EXPECT_EQ(X11KeyTable::virtualKey(9), VirtualKey::Escape);
    EXPECT_EQ(X11KeyTable::virtualKey(36), VirtualKey::Return);
    EXPECT_EQ(X11KeyTable::virtualKey(65), VirtualKey::Space);
    EXPECT_EQ(X11KeyTable::virtualKey(133), VirtualKey::Command);
    EXPECT_EQ(X11KeyTable::virtualKey(105), VirtualKey::Function); // Right Ctrl plays Fn
    EXPECT_EQ(X11KeyTable::x11Keycode(VirtualKey::RightControl), 105u);
    EXPECT_EQ(X11KeyTable::virtualKey(7), std::nullopt);
}

} // namespace
} // namespace tarrow
