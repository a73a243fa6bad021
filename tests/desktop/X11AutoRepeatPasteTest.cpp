// Synthesized keys on an X server whose auto-repeat is very short (Xvfb -ardelay 30 -arinterval 30,
// as some users set it): a paste key held down on a timer of a busy UI thread repeated, and Tk
// pasted the dictation again on every repeat. Every synthesized keystroke must arrive as exactly
// one press, whatever the UI thread does after sending it.
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/PasteCoordinator.h"
#include "platform/foundation/Logger.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "support/MissingTool.h"
#include "support/ThirdPartyX11.h"

#include <QThread>
#include <gtest/gtest.h>

// Last: Xlib's macros would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Longer than ten repeat intervals: a toast's first frame or a loaded machine.
constexpr int kLateUiThreadMs = 300;

class X11AutoRepeatPasteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver) TARROW_MISSING_TOOL() << "Xvfb is not available";
        if (!hasPrograms({"openbox", "wish", "xprop"}))
            TARROW_MISSING_TOOL() << "needs openbox, wish (tk) and xprop";
        display = X11TestEnvironment::xserver->display();
        ASSERT_EQ(repeatDelayMs(), 30) << "the server repeats keys after 30 ms";
        ASSERT_TRUE(wm.start(display));
        ASSERT_TRUE(wish.start(display, QStringLiteral("Notes")));
        coordinator.setWorkspace(&workspace);
    }
    int repeatDelayMs()
    {
        Display* dpy = XOpenDisplay(display.constData());
        if (!dpy) return -1;
        int delay = -1;
        if (XkbDescPtr desc = XkbGetMap(dpy, 0, XkbUseCoreKbd)) {
            if (XkbGetControls(dpy, XkbRepeatKeysMask, desc) == Success && desc->ctrls)
                delay = desc->ctrls->repeat_delay;
            XkbFreeKeyboard(desc, 0, True);
        }
        XCloseDisplay(dpy);
        return delay;
    }
    // The server has handled everything sent so far, and Tk every event it got from it.
    void settle()
    {
        Display* dpy = XOpenDisplay(display.constData());
        ASSERT_NE(dpy, nullptr);
        XSync(dpy, False);
        XCloseDisplay(dpy);
        ASSERT_EQ(wish.ask("settle"), QByteArray("settled"));
    }
    // Keys of the server's keymap that are down.
    int keysDown()
    {
        Display* dpy = XOpenDisplay(display.constData());
        if (!dpy) return -1;
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        XCloseDisplay(dpy);
        int down = 0;
        for (char byte : keys)
            down += __builtin_popcount(static_cast<unsigned char>(byte));
        return down;
    }

    QByteArray display;
    Openbox wm;
    WishTarget wish;
    VirtualClock clock;
    QtPasteboard board;
    X11InputPlatform input{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    X11Workspace workspace{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    KeyboardLayoutDetector layout{input.keyboardLayout()};
    PasteCoordinator coordinator{board, input.keySynthesizer(), layout, clock};
    LogCapture log;
};

TEST_F(X11AutoRepeatPasteTest, FourDictationsLandOnceEachWhileTheUiThreadIsLate)
{
    const QString dictated = QStringLiteral("Hello from the stand-in. ");
    for (int i = 1; i <= 4; ++i) {
        const auto pastes = [&] { return wish.keys().count(QStringLiteral("C-v")); };
        const qsizetype before = pastes();
        auto task = start(coordinator.pasteText(dictated));
        // The paste key has reached Tk; then the UI thread is late.
        ASSERT_TRUE(waitUntil([&] { return pastes() > before; }, 10000)) << "dictation " << i;
        QThread::msleep(kLateUiThreadMs);
        clock.advance(PasteCoordinator::kPlainRestoreMs); // every timer the paste started
        ASSERT_TRUE(waitUntil([&] { return task->has_value(); }, 10000));
        EXPECT_TRUE(task->value());
        settle();
        EXPECT_EQ(pastes(), before + 1) << "dictation " << i << ": the paste key repeated";
        EXPECT_EQ(wish.text(), dictated.repeated(i)) << "dictation " << i;
    }
    EXPECT_EQ(keysDown(), 0) << "no key, modifier or other, is left down";
    EXPECT_TRUE(log.contains(QStringLiteral("Pasted %1 characters into ").arg(dictated.size())));
}

TEST_F(X11AutoRepeatPasteTest, KeystrokesWithModifiersArriveOnceAndLeaveNothingDown)
{
    // Return (a code editor's automatic enter) and a shortcut with two modifiers.
    KeySynthesizer& keys = input.keySynthesizer();
    ASSERT_TRUE(keys.postKeyStroke(VirtualKey::Return, 0));
    QThread::msleep(kLateUiThreadMs);
    ASSERT_TRUE(keys.postKeyStroke(VirtualKey::A, ModifierFlag::Control | ModifierFlag::Shift));
    QThread::msleep(kLateUiThreadMs);
    settle();
    EXPECT_EQ(wish.text(), QStringLiteral("\n"));
    EXPECT_EQ(wish.keys().count(QStringLiteral("Return")), 1) << wish.keys().join(' ').toStdString();
    EXPECT_EQ(wish.keys().count(QStringLiteral("C-S-A")), 1) << wish.keys().join(' ').toStdString();
    EXPECT_EQ(keysDown(), 0);
}

} // namespace
