// Pasting into another toolkit's window (Tk's wish under openbox) on a private X server, with the
// user's clipboard held by another program (xclip): the keystroke the target sees, a clipboard
// owner that has stopped answering, large clipboard content, the markers clipboard histories
// read, and what the workspace reports for a window that publishes no pid.
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/PasteCoordinator.h"
#include "platform/foundation/Logger.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/pasteboard/linux/QtPasteboard.h"
#include "platform/workspace/linux/X11Workspace.h"
#include "support/ThirdPartyX11.h"

#include "support/MissingTool.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <csignal>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// xclip in the foreground (-quiet), owning the clipboard with the given data.
class XclipOwner : public ChildProcess
{
public:
    // Runs xclip in the foreground so that this process stays the clipboard owner. It feeds the
    // data through stdin, closing it so xclip sees the end of input. It then polls a second xclip
    // for TARGETS until the type appears. Returns false if xclip does not start within 5 s or
    // ownership is not visible within 10 s.
    bool start(const QByteArray& display, const QByteArray& type, const QByteArray& data)
    {
        m_process.setProcessEnvironment(environmentFor(display));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), QString::fromLatin1(type), QStringLiteral("-i")});
        if (!m_process.waitForStarted(5000)) return false;
        m_process.write(data);
        m_process.closeWriteChannel();
        return waitUntil(
            [&] {
                const auto targets =
                    runX11Client(display, QStringLiteral("xclip"),
                                 {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
                return targets && targets->contains(type);
            },
            10000);
    }
    // SIGSTOP leaves the process owning the clipboard but unable to answer any selection request
    // until thaw sends SIGCONT.
    void freeze() { ::kill(pid_t(pid()), SIGSTOP); }
    void thaw() { ::kill(pid_t(pid()), SIGCONT); }
};

class X11ThirdPartyTest : public ::testing::Test
{
protected:
    // openbox starts before wish so wish's window is managed. The non-ASCII title "Café menu" is
    // checked later through the workspace.
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver) TARROW_MISSING_TOOL() << "Xvfb is not available";
        if (!hasPrograms({"openbox", "wish", "xdotool", "xclip", "xprop"}))
            TARROW_MISSING_TOOL() << "needs openbox, wish (tk), xdotool, xclip and xprop";
        display = X11TestEnvironment::xserver->display();
        ASSERT_TRUE(wm.start(display));
        ASSERT_TRUE(wish.start(display, QStringLiteral("Café menu")));
    }
    // Reads the clipboard in the given target through a separate xclip client, with the result as
    // runX11Client reports it.
    std::optional<QByteArray> clipboardOut(const char* type)
    {
        return runX11Client(display, QStringLiteral("xclip"),
                            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                             QString::fromLatin1(type), QStringLiteral("-o")});
    }
    // Pastes and waits until the keystroke is done.
    bool paste(const QString& text, int boundMs = 10000)
    {
        // First it waits until this process owns the clipboard, i.e. the dictation was placed,
        // then until the task ends. Each wait has its own bound, so the call can take up to twice
        // boundMs. It returns false on either timeout or on a failed paste.
        auto task = start(coordinator.pasteText(text));
        if (!waitUntil([&] { return QGuiApplication::clipboard()->ownsClipboard(); }, boundMs)) return false;
        return waitUntil([&] { return task->has_value(); }, boundMs) && task->value();
    }

    QByteArray display;
    Openbox wm;
    WishTarget wish;
    VirtualClock clock;
    QtPasteboard board;
    X11InputPlatform input{X11TestEnvironment::xserver ? X11TestEnvironment::xserver->display()
                                                       : QByteArray()};
    KeyboardLayoutDetector layout{input.keyboardLayout()};
    PasteCoordinator coordinator{board, input.keySynthesizer(), layout, clock};
    LogCapture log;
};

// xdotool holds Shift_L down for the whole paste. wish records each key event it sees, so "C-v"
// among them shows the chord arrived as Ctrl+V without Shift.
TEST_F(X11ThirdPartyTest, PasteArrivesAsPlainCtrlVWhileTheUserHoldsShift)
{
    // Tk takes Ctrl+Shift+V for no paste at all: the held Shift must be lifted for the chord.
    ASSERT_TRUE(runX11Client(display, QStringLiteral("xdotool"),
                             {QStringLiteral("keydown"), QStringLiteral("Shift_L")}));
    // Waiting until wish has seen the Shift press makes sure the modifier is really held when the
    // paste begins.
    ASSERT_TRUE(waitUntil([&] { return wish.keys().contains(QStringLiteral("Shift_L")); }));
    ASSERT_TRUE(paste(QStringLiteral("dictated text")));
    EXPECT_TRUE(waitUntil([&] { return wish.text() == QStringLiteral("dictated text"); }, 10000))
        << wish.text().toStdString() << " keys: " << wish.keys().join(' ').toStdString();
    EXPECT_TRUE(wish.keys().contains(QStringLiteral("C-v"))) << wish.keys().join(' ').toStdString();
    ASSERT_TRUE(runX11Client(display, QStringLiteral("xdotool"),
                             {QStringLiteral("keyup"), QStringLiteral("Shift_L")}));

    // Nothing stays down: a plain key afterwards arrives plain.
    ASSERT_TRUE(
        runX11Client(display, QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")}));
    // Either case of the letter ends the wait, so a Shift left down still lets the test reach the
    // exact comparison below, which tells the two apart.
    ASSERT_TRUE(waitUntil(
        [&] { return wish.text().endsWith(QLatin1Char('a')) || wish.text().endsWith(QLatin1Char('A')); }));
    EXPECT_EQ(wish.text(), QStringLiteral("dictated texta"));
}

// The owner is stopped before the paste, so the coordinator's snapshot of the user's clipboard
// gets no answer.
TEST_F(X11ThirdPartyTest, FrozenClipboardOwnerHoldsUpNeitherTheCallerNorThePaste)
{
    XclipOwner owner;
    ASSERT_TRUE(owner.start(display, "UTF8_STRING", "the user's text"));
    owner.freeze();
    auto task = start(coordinator.pasteText(QStringLiteral("dictated")));
    // Checked right after start: the task must not have finished synchronously.
    EXPECT_FALSE(task->has_value()) << "the snapshot must not be taken on the calling thread";
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->ownsClipboard(); }, 10000));
    EXPECT_TRUE(log.contains("Clipboard owner did not answer in time"));
    ASSERT_TRUE(waitUntil([&] { return task->has_value(); }, 10000));
    EXPECT_TRUE(task->value());
    EXPECT_TRUE(waitUntil([&] { return wish.text() == QStringLiteral("dictated"); }, 10000))
        << wish.text().toStdString();
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    // Because the snapshot failed, there is nothing to restore after the delay, and the dictation
    // stays on the clipboard.
    EXPECT_EQ(board.string(), QStringLiteral("dictated")) << "the clipboard holds the dictation, not nothing";
    owner.thaw();
}

// 2.5 MB of random bytes, seeded with 7 so every run uses the same content, make any truncated or
// reordered transfer show up in the byte comparison.
TEST_F(X11ThirdPartyTest, LargeClipboardContentComesBackWholeAndEveryWriteIsMarkedForHistories)
{
    // 2.5 MB travel in several INCR chunks both ways.
    QByteArray image(2'500'000, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : image)
        c = char(rng.generate() & 0xff);
    XclipOwner owner;
    ASSERT_TRUE(owner.start(display, "image/png", image));
    // The snapshot bound is raised to 10 s so that copying the large content in is not cut short
    // on a slow machine.
    coordinator.setSnapshotBound(10000); // a loaded test machine must not turn this into a timeout

    ASSERT_TRUE(paste(QStringLiteral("dictated")));
    EXPECT_TRUE(waitUntil([&] { return wish.text() == QStringLiteral("dictated"); }, 10000));
    // While the dictation is on the clipboard, it also offers the x-kde-passwordManagerHint target
    // with "secret".
    EXPECT_EQ(clipboardOut("x-kde-passwordManagerHint"), QByteArray("secret"));

    clock.advance(PasteCoordinator::kPlainRestoreMs);
    // The whole snapshot arrived within the bound, so no timeout was logged.
    EXPECT_FALSE(log.contains("did not answer"));
    const auto back = clipboardOut("image/png");
    ASSERT_TRUE(back.has_value());
    // The sizes are compared first, so a short transfer fails with a readable message before the
    // full byte comparison.
    EXPECT_EQ(back->size(), image.size());
    EXPECT_TRUE(*back == image) << "the same bytes come back";
    EXPECT_EQ(clipboardOut("x-kde-passwordManagerHint"), QByteArray("secret")) << "the restore is marked too";
}

// wish publishes no _NET_WM_PID, yet the workspace must still find wish's pid, its title with the
// non-ASCII "é", and some localized name.
TEST_F(X11ThirdPartyTest, FrontmostWindowWithoutPidIsNamedThroughTheServer)
{
    // wish publishes no _NET_WM_PID; its WM_NAME is not the whole story either.
    X11Workspace workspace(display);
    std::optional<RunningApplication> app;
    // The assignment inside the lambda keeps the last result, so app is set once the wait
    // succeeds.
    ASSERT_TRUE(waitUntil([&] { return (app = workspace.frontmostApplication()).has_value(); }, 10000));
    EXPECT_EQ(app->pid, wish.pid());
    EXPECT_EQ(app->windowTitle, QStringLiteral("Café menu"));
    EXPECT_TRUE(app->localizedName.has_value());
}

} // namespace
