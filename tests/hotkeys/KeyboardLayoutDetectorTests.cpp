// Layout classification, key codes through the current layout with the built-in table behind it,
// and the change notification.
#include "desktop/hotkeys/KeyboardLayoutDetector.h"
#include "platform/foundation/Logger.h"
#include "platform/input/sim/SimKeyboardLayout.h"

#include <gtest/gtest.h>

namespace tarrow {
namespace {

using Type = KeyboardLayoutDetector::KeyboardLayoutType;

// Each case pairs a source identifier with its display name. The identifier is matched first, so a
// variant in parentheses decides over the country: "fr(dvorak)" is dvorak, not azerty. The name
// counts only when the identifier says nothing, as with "x" named Gallium. "de" and "ch" come out
// as other, while "us", "gb" and "es" come out as qwerty.
TEST(KeyboardLayoutDetector, ClassifiesSourcesByIdentifierThenName)
{
    struct Case
    {
        const char* id;
        const char* name;
        Type expected;
    };
    const Case cases[] = {
        {"fr", "French", Type::azerty},
        {"be", "Belgian", Type::azerty},
        {"fr(bepo)", "French (Bepo, ergonomic, Dvorak way)", Type::bepo},
        {"us(dvorak)", "English (Dvorak)", Type::dvorak},
        {"fr(dvorak)", "French (Dvorak)", Type::dvorak},
        {"us(colemak)", "English (Colemak)", Type::colemak},
        {"x", "Gallium", Type::gallium},
        {"com.x.Graphite", "", Type::graphite},
        {"de", "German", Type::other},
        {"ch", "Swiss", Type::other},
        {"de(qwertz)", "", Type::other},
        {"x", "QWERTZ", Type::qwerty}, // "qwertz" counts in the identifier only
        {"us", "English (US)", Type::qwerty},
        {"gb", "English (UK)", Type::qwerty},
        {"es", "Spanish", Type::qwerty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardLayoutDetector::detectLayoutType(c.id, QString::fromUtf8(c.name)), c.expected)
            << c.id;
}

// All eight types must survive rawValue followed by fromRawValue. Raw values are compared exactly:
// Bépo keeps its accent, and lowercase "qwerty" is not a raw value, so it yields std::nullopt.
TEST(KeyboardLayoutDetector, RawValuesRoundTripAndRejectOthers)
{
    for (Type t : {Type::qwerty, Type::dvorak, Type::colemak, Type::azerty, Type::bepo, Type::gallium,
                   Type::graphite, Type::other})
        EXPECT_EQ(KeyboardLayoutDetector::fromRawValue(KeyboardLayoutDetector::rawValue(t)), t);
    EXPECT_EQ(KeyboardLayoutDetector::rawValue(Type::bepo), QString::fromUtf8("Bépo"));
    EXPECT_EQ(KeyboardLayoutDetector::fromRawValue(QStringLiteral("qwerty")), std::nullopt);
}

// Before any setLayout, the simulated layout itself answers V with 9 and x with 7. After the
// switch, keyCode reads the new key map, whose codes are listed for the letters a to z in order:
// L, the 12th, gives 35 and v, the 22nd, gives 47.
TEST(KeyboardLayoutDetector, KeyCodesComeFromTheCurrentLayoutFirst)
{
    SimKeyboardLayout layout;
    KeyboardLayoutDetector detector(layout);
    EXPECT_EQ(detector.keyCode(QStringLiteral("V")), 9);
    EXPECT_EQ(detector.keyCode(QStringLiteral("x")), 7); // the layout knows it: no table needed
    // Dvorak by position: V on the period key, A where it always is, L on the P key.
    SimKeyboardLayout::KeyMap dvorak = SimKeyboardLayout::lettersAt(
        {0, 45, 34, 4, 2, 16, 32, 38, 5, 8, 9, 35, 46, 37, 1, 15, 7, 31, 41, 40, 3, 47, 43, 11, 17, 44});
    // The capture starts just before setLayout, so the refresh line it finds was logged by this
    // change.
    LogCapture lines;
    layout.setLayout(KeyboardInputSource{"us(dvorak)", "English (Dvorak)"}, dvorak);
    EXPECT_TRUE(
        lines.contains(QStringLiteral("[KeyboardLayoutDetector] Keyboard layout changed, refreshing...")));
    EXPECT_EQ(detector.currentLayoutType(), Type::dvorak);
    EXPECT_EQ(detector.currentLayoutName(), QStringLiteral("English (Dvorak)"));
    EXPECT_EQ(detector.keyCode(QStringLiteral("v")), 47);
    EXPECT_EQ(detector.keyCode(QStringLiteral("L")), 35);
}

// Every layout here gets an empty key map, so each code comes from the built-in table chosen by
// the detected type. "de" is classified as other and still gets 9 for V, the same as French.
TEST(KeyboardLayoutDetector, TableStandsInWhenTheLayoutCannotAnswer)
{
    SimKeyboardLayout layout;
    KeyboardLayoutDetector detector(layout);
    struct Case
    {
        const char* id;
        const char* name;
        const char* character;
        quint16 expected;
    };
    const Case cases[] = {
        {"fr", "French", "V", 9},    {"us(dvorak)", "", "v", 47}, {"fr(bepo)", "", "V", 32},
        {"x(gallium)", "", "V", 40}, {"graphite", "", "c", 1},    {"de", "German", "V", 9},
        {"us(dvorak)", "", "C", 34},
    };
    for (const Case& c : cases) {
        layout.setLayout(KeyboardInputSource{c.id, c.name}, {});
        EXPECT_EQ(detector.keyCode(QString::fromUtf8(c.character)), c.expected) << c.id << " " << c.character;
    }
    // Bépo's table has no X, so keyCode returns the QWERTY code (9) and logs a warning naming the
    // character and the layout. C still resolves from the Bépo table (4).
    LogCapture lines;
    layout.setLayout(KeyboardInputSource{"fr(bepo)", ""}, {});
    EXPECT_EQ(detector.keyCode(QStringLiteral("X")), 9);
    EXPECT_TRUE(lines.contains(QStringLiteral("[KeyboardLayoutDetector] Warning: No key code found for "
                                              "character 'X' in layout Bépo, using QWERTY default")));
    EXPECT_EQ(detector.keyCode(QStringLiteral("C")), 4);
}

// The source is set before the detector is built, so its constructor reads it: a Dvorak identifier
// with an empty name gives type dvorak and the name Unknown.
TEST(KeyboardLayoutDetector, UnreadableSourcesFallBackToQwerty)
{
    SimKeyboardLayout layout;
    layout.setLayout(KeyboardInputSource{"us(dvorak)", ""}, {});
    KeyboardLayoutDetector detector(layout);
    EXPECT_EQ(detector.currentLayoutType(), Type::dvorak);
    EXPECT_EQ(detector.currentLayoutName(), QStringLiteral("Unknown"));

    LogCapture lines;
    layout.setLayout(std::nullopt, {});
    EXPECT_EQ(detector.currentLayoutType(), Type::qwerty);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[KeyboardLayoutDetector] Warning: Could not get current keyboard input source")));
    // A readable Dvorak source first makes dvorak the starting state. An empty identifier then
    // forces qwerty and Unknown even though the name still says Dvorak, so without an identifier
    // the name is not used.
    layout.setLayout(KeyboardInputSource{"us(dvorak)", "English (Dvorak)"}, {});
    layout.setLayout(KeyboardInputSource{"", "English (Dvorak)"}, {});
    EXPECT_EQ(detector.currentLayoutType(), Type::qwerty);
    EXPECT_EQ(detector.currentLayoutName(), QStringLiteral("Unknown"));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("[KeyboardLayoutDetector] Warning: Could not get input source ID")));
}

} // namespace
} // namespace tarrow
