// The X11 keyboard layer against a private Xvfb: what the tap sees and swallows, our own synthesized
// keys, and character lookup in real XKB layouts.
#include "FocusedWindow.h"
#include "XvfbServer.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11EventTap.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "support/TestHelpers.h"

#include "support/MissingTool.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

using test::FocusedWindow;
using test::waitUntil;

class X11InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::XvfbServer::available()) TARROW_MISSING_TOOL() << "Xvfb is not installed";
        ASSERT_TRUE(m_server.start());
    }
    bool xdotool(const QStringList& args) { return m_server.run(QStringLiteral("xdotool"), args); }

    test::XvfbServer m_server;
};

TEST_F(X11InputTest, HeldKeyReachesTheTapAndIsSwallowedOnlyWhenTheHandlerSaysSo)
{
    FocusedWindow app(m_server.display());
    X11EventTap tap(m_server.display(), std::make_shared<X11EchoFilter>());
    QList<KeyEvent> seen;
    ASSERT_TRUE(tap.install([&](const KeyEvent& e) {
        seen.append(e);
        return e.keyCode == VirtualKey::Function; // Right Ctrl plays Fn
    }));
    tap.setSwallowableKeys({VirtualKey::Function, VirtualKey::A});

    ASSERT_TRUE(xdotool({"keydown", "105"})); // Right Ctrl (xdotool adds Left Ctrl to "Control_R")
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0],
              (KeyEvent{KeyEventType::FlagsChanged, VirtualKey::Function, ModifierFlag::Function, false}));
    ASSERT_TRUE(xdotool({"keyup", "105"}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (KeyEvent{KeyEventType::FlagsChanged, VirtualKey::Function, 0, false}));

    // A grabbed key the handler lets pass is replayed to the window; an ungrabbed one goes there anyway.
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return app.pressed().size() >= 2; }));
    EXPECT_EQ(app.pressed(), (QStringList{"a", "b"}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 6; }));
    EXPECT_EQ(seen[2], (KeyEvent{KeyEventType::KeyDown, VirtualKey::A, 0, false}));
    EXPECT_EQ(seen[3], (KeyEvent{KeyEventType::KeyUp, VirtualKey::A, 0, false}));
    EXPECT_EQ(seen[4].keyCode, 11); // B
}

TEST_F(X11InputTest, DisabledOrRemovedTapNeitherSeesNorSwallows)
{
    FocusedWindow app(m_server.display());
    X11EventTap tap(m_server.display(), std::make_shared<X11EchoFilter>());
    int calls = 0;
    ASSERT_TRUE(tap.install([&](const KeyEvent&) { return ++calls, true; }));
    tap.setSwallowableKeys({VirtualKey::A});
    tap.setEnabled(false);
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(waitUntil([&] { return app.pressed().size() == 1; }));
    tap.remove();
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(waitUntil([&] { return app.pressed().size() == 2; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(X11InputTest, OwnSynthesizedKeysReachTheWindowButNotOurTap)
{
    FocusedWindow app(m_server.display());
    X11InputPlatform platform(m_server.display());
    auto tap = platform.createEventTap();
    QList<KeyEvent> seen;
    ASSERT_TRUE(tap->install([&](const KeyEvent& e) { return seen.append(e), false; }));
    tap->setSwallowableKeys({VirtualKey::V, VirtualKey::Control});

    KeySynthesizer& keys = platform.keySynthesizer();
    ASSERT_TRUE(keys.postKey(VirtualKey::V, true, ModifierFlag::Control));
    ASSERT_TRUE(keys.postKey(VirtualKey::V, false, ModifierFlag::Control));
    ASSERT_TRUE(waitUntil([&] { return app.pressed().contains(QStringLiteral("Ctrl+v")); }));
    // Someone else's XTest keys (xdotool) are still seen.
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.first().keyCode, 11);

    ASSERT_TRUE(keys.warpPointer(QPointF(120, 45)));
    EXPECT_EQ(keys.pointerPosition(), QPointF(120, 45));
}

TEST_F(X11InputTest, OnlyTheSwallowedPressIsKeptWhileItsKeyIsHeld)
{
    // The user already holds the dictation key for the next dictation when the previous one's
    // paste is sent: the paste, and anything typed meanwhile, must reach the window.
    FocusedWindow app(m_server.display());
    X11InputPlatform platform(m_server.display());
    auto tap = platform.createEventTap();
    QList<KeyEvent> seen;
    ASSERT_TRUE(
        tap->install([&](const KeyEvent& e) { return seen.append(e), e.keyCode == VirtualKey::Function; }));
    tap->setSwallowableKeys({VirtualKey::Function});

    ASSERT_TRUE(xdotool({"keydown", "105"})); // Right Ctrl plays Fn
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    KeySynthesizer& keys = platform.keySynthesizer();
    ASSERT_TRUE(keys.postKey(VirtualKey::V, true, ModifierFlag::Control));
    ASSERT_TRUE(keys.postKey(VirtualKey::V, false, ModifierFlag::Control));
    ASSERT_TRUE(xdotool({"key", "b"}));
    EXPECT_TRUE(waitUntil([&] { return app.pressed().contains(QStringLiteral("Ctrl+b")); }));
    // Right Ctrl is still down, so b arrives with Control; its own press never arrives.
    EXPECT_TRUE(app.pressed().contains(QStringLiteral("Ctrl+v"))) << app.pressed().join(' ').toStdString();
    EXPECT_FALSE(app.pressed().contains(QStringLiteral("Control_R")));
    ASSERT_TRUE(xdotool({"keyup", "105"}));
}

TEST_F(X11InputTest, KeysStillHeldBySynthesizerAreReleasedWhenItGoes)
{
    // The application quits between the paste's key down and key up: the server would keep the
    // synthesized Control down, and every key the user types next would become a shortcut.
    FocusedWindow app(m_server.display());
    {
        X11InputPlatform platform(m_server.display());
        ASSERT_TRUE(platform.keySynthesizer().postKey(VirtualKey::V, true, ModifierFlag::Control));
    }
    ASSERT_TRUE(xdotool({"key", "b"}));
    EXPECT_TRUE(waitUntil([&] {
        return app.pressed().contains(QStringLiteral("b")) ||
               app.pressed().contains(QStringLiteral("Ctrl+b"));
    }));
    EXPECT_TRUE(app.pressed().contains(QStringLiteral("b"))) << app.pressed().join(' ').toStdString();
}

TEST_F(X11InputTest, StuckHandlerNeverFreezesTheKeyboard)
{
    // The handler blocks the main thread past the answer time: the held-back press goes to the
    // window anyway and the tap reports itself disabled, like a tap that is too slow.
    FocusedWindow app(m_server.display());
    X11EventTap tap(m_server.display(), std::make_shared<X11EchoFilter>(), std::chrono::milliseconds(200));
    QSignalSpy disabled(&tap, &EventTap::disabledBySystem);
    ASSERT_TRUE(tap.install([&](const KeyEvent&) {
        QThread::msleep(600);
        return true;
    }));
    tap.setSwallowableKeys({VirtualKey::A});
    ASSERT_TRUE(xdotool({"keydown", "a"}));
    ASSERT_TRUE(waitUntil([&] { return !app.pressed().isEmpty() && disabled.count() == 1; }));
    EXPECT_EQ(app.pressed().first(), "a"); // auto-repeat may add more while it is held
    EXPECT_FALSE(tap.isEnabled());
    ASSERT_TRUE(xdotool({"keyup", "a"}));
}

TEST_F(X11InputTest, KeysForAClientHoldingTheKeyboardAreNotHotkeys)
{
    // While a screen locker or an open menu holds the keyboard, the held-back keys are its own:
    // the tap does not see them (a dictation must not start behind a password prompt).
    FocusedWindow app(m_server.display());
    X11EventTap tap(m_server.display(), std::make_shared<X11EchoFilter>());
    QList<quint16> seen;
    ASSERT_TRUE(tap.install([&](const KeyEvent& e) { return seen.append(e.keyCode), true; }));
    tap.setSwallowableKeys({VirtualKey::Escape, VirtualKey::Function});
    {
        test::KeyboardGrabber grabber(m_server.display());
        ASSERT_TRUE(grabber.active());
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(xdotool({"key", "105"})); // Right Ctrl plays Fn
        ASSERT_TRUE(xdotool({"key", "b"}));   // not held back: seen as ever
        ASSERT_TRUE(waitUntil([&] { return seen.contains(11); }));
        EXPECT_FALSE(seen.contains(VirtualKey::Escape));
        EXPECT_FALSE(seen.contains(VirtualKey::Function));
    }
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return seen.contains(VirtualKey::Escape); }));
}

TEST_F(X11InputTest, StallLeavesNoKeyDownAndQueuedPressesWaitOnlyOnce)
{
    // The main thread stalls past the answer time while the user taps a held-back key several
    // times (Escape while recording). Every press that reaches the window must come with its
    // release (a lone press is a key held down: auto-repeat floods the window), and once the
    // first answer is late the other presses must not wait their turn again.
    FocusedWindow app(m_server.display());
    X11EventTap tap(m_server.display(), std::make_shared<X11EchoFilter>(), std::chrono::milliseconds(1000));
    ASSERT_TRUE(tap.install([&](const KeyEvent& e) { return e.keyCode == VirtualKey::Escape; }));
    tap.setSwallowableKeys({VirtualKey::Escape});
    QProcess typing;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.display()));
    typing.setProcessEnvironment(env);
    typing.start(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), "Escape", "Escape",
                  "Escape", "Escape", "Escape", "Escape"});
    // The stall: this thread answers nothing while the keys are typed, nor for a while after.
    // Six presses answered one by one would take six seconds; waiting once takes one.
    ASSERT_TRUE(typing.waitForFinished(10000));
    const auto releases = [&] { return app.events().count(QStringLiteral("^Escape")); };
    QElapsedTimer stall;
    stall.start();
    while (stall.elapsed() < 3000 && releases() < 6)
        QThread::msleep(20);
    EXPECT_EQ(releases(), 6) << "queued presses waited for the stalled thread one after another: "
                             << app.events().join(' ').toStdString();
    ASSERT_TRUE(waitUntil([&] { return releases() >= 6; }, 15000)) << app.events().join(' ').toStdString();

    // Long past the auto-repeat delay: no key is down and no repeat arrived.
    EXPECT_FALSE(waitUntil([&] { return app.events().count(QStringLiteral("Escape")) > 6; }, 1500))
        << app.events().join(' ').toStdString();
    EXPECT_EQ(app.events().count(QStringLiteral("Escape")), 6) << app.events().join(' ').toStdString();
    EXPECT_FALSE(app.anyKeyDown());
}

struct LayoutCase
{
    const char* layout;
    const char* variant;
    const char* id;
    const char* nameContains;
    std::vector<std::pair<const char*, KeyStroke>> keys;
};

TEST_F(X11InputTest, CharactersResolveThroughTheCurrentLayout)
{
    X11InputPlatform platform(m_server.display());
    KeyboardLayout& layout = platform.keyboardLayout();
    const std::vector<LayoutCase> cases = {
        {"fr",
         "",
         "fr",
         "French",
         {{"a", {12, 0}}, {"q", {0, 0}}, {"v", {9, 0}}, {"1", {18, ModifierFlag::Shift}}}},
        {"us", "dvorak", "us(dvorak)", "Dvorak", {{"v", {47, 0}}, {"c", {34, 0}}, {"a", {0, 0}}}},
        {"us", "", "us", "English (US)", {{"v", {9, 0}}, {"V", {9, ModifierFlag::Shift}}, {"1", {18, 0}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.id);
        QSignalSpy changed(&layout, &KeyboardLayout::layoutChanged);
        QStringList args{"-layout", c.layout};
        if (*c.variant) args << "-variant" << c.variant;
        ASSERT_TRUE(m_server.run(QStringLiteral("setxkbmap"), args));
        // The rules names (the id) and the key map change in separate steps: wait for both.
        ASSERT_TRUE(waitUntil([&] {
            const auto source = layout.currentSource();
            return source && source->id == c.id && source->localizedName.contains(c.nameContains);
        })) << layout.currentSource().value_or(KeyboardInputSource{}).localizedName.toStdString();
        EXPECT_GE(changed.count(), 1);
        for (const auto& [ch, stroke] : c.keys)
            EXPECT_EQ(layout.keyStroke(ch), stroke) << ch;
    }
    EXPECT_EQ(layout.keyStroke(QStringLiteral("€€")), std::nullopt);
}

} // namespace
} // namespace tarrow
