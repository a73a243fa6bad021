// Pasting through the pasteboard: what is written, the keystroke, and getting the user's own
// pasteboard content back in every case (overlapping pastes, failures, copies made meanwhile).
#include "desktop/PasteCoordinator.h"
#include "DesktopTestSupport.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/input/KeyCodes.h"
#include "platform/input/sim/SimKeySynthesizer.h"
#include "platform/input/sim/SimKeyboardLayout.h"
#include "platform/pasteboard/sim/SimPasteboard.h"

#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// The user's clipboard before each test holds three kinds of content: plain text, binary PNG
// bytes, and a MIME type that has no PasteboardType constant. Each restore check therefore covers
// all three.
const PasteboardContent kUserContent{{PasteboardType::plainText, "earlier"},
                                     {PasteboardType::png, QByteArray("\x89PNG fake", 9)},
                                     {QStringLiteral("text/uri-list"), "file:///home/u/report.pdf"}};
// What the restore writes: the user's content, marked so clipboard histories skip it.
const PasteboardContent kRestored =
    kUserContent + PasteboardContent{{PasteboardType::passwordManagerHint, "secret"}};

// The coordinator runs on a simulated pasteboard, key synthesizer and layout, plus the virtual
// clock, so restore and retry delays pass only when a test calls clock.advance. Members are built
// in declaration order, so layout must follow keyboard and paste must follow all four objects it
// takes.
class PasteCoordinatorTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    SimPasteboard board;
    SimKeySynthesizer keys;
    SimKeyboardLayout keyboard;
    KeyboardLayoutDetector layout{keyboard};
    PasteCoordinator paste{board, keys, layout, clock};
    LogCapture log;
    QStringList toasts;

    void SetUp() override
    {
        // Every paste starts with content that another application put on the board, which the
        // coordinator has to save and later give back.
        board.copyFromOtherApp(kUserContent);
        // Toasts are kept as "title|text|type|seconds", so the failure toast in the double-failure
        // test reads "Error Setting Text|...|error|4".
        paste.setToastPresenter(
            [this](const QString& title, const QString& text, const QString& type, double s) {
                toasts << QStringLiteral("%1|%2|%3|%4").arg(title, text, type).arg(s);
            });
    }
    // Whether the paste finished and its keystroke was sent.
    bool completeKeystroke(const std::shared_ptr<std::optional<bool>>& task)
    {
        // Processing events lets a coroutine that resumes from a queued event reach co_return
        // before the slot is read. The slot stays empty while the paste is still waiting.
        QCoreApplication::processEvents();
        return task->has_value() && task->value();
    }
};

TEST_F(PasteCoordinatorTest, PlainPasteWritesMarkedTextSendsKeystrokeAndRestoresEveryType)
{
    // start() runs the paste until it first suspends, so the board can be inspected while the
    // pasted text is up and before any restore falls due.
    auto task = start(paste.pasteText(QStringLiteral("héllo <b>")));
    // While the paste is up, none of the user's types are on the board, only the text and the
    // marker types.
    EXPECT_EQ(board.types(), QStringList({PasteboardType::plainText, PasteboardType::transient,
                                          PasteboardType::securityTransient, PasteboardType::concealed,
                                          PasteboardType::passwordManagerHint}));
    EXPECT_EQ(board.data(PasteboardType::passwordManagerHint), "secret");
    EXPECT_EQ(board.string(), QStringLiteral("héllo <b>"));
    // The marker types carry fixed payloads: a single 0x01 byte for transient and nothing for
    // concealed.
    EXPECT_EQ(board.data(PasteboardType::transient), QByteArray(1, '\x01'));
    EXPECT_EQ(board.data(PasteboardType::concealed), QByteArray());

    // Ctrl+V: the V key of the US layout with Control alone, pressed and released as one
    // keystroke, with no timer in between that a busy UI thread could stretch into a repeat.
    using Posted = SimKeySynthesizer::Posted;
    // No clock advance was needed, so the keystroke goes out inside the first run of the paste and
    // the task already holds true.
    ASSERT_TRUE(task->has_value() && task->value());
    ASSERT_EQ(keys.posted(),
              QList<Posted>({{Posted::Kind::Key, VirtualKey::V, true, ModifierFlag::Control, {}},
                             {Posted::Kind::Key, VirtualKey::V, false, ModifierFlag::Control, {}}}));
    // One line says what was pasted where and how, never the text.
    EXPECT_TRUE(log.contains("Pasted 9 characters into ? with Ctrl+V"));
    // The log line gives the length ("héllo <b>" is 9 characters) but never the content.
    EXPECT_FALSE(log.contains("héllo"));

    // The restore timing is exact: one millisecond short of kPlainRestoreMs the pasted text is
    // still up, and the next millisecond brings back the user's three types plus the
    // password-manager hint.
    clock.advance(PasteCoordinator::kPlainRestoreMs - 1);
    EXPECT_EQ(board.string(), QStringLiteral("héllo <b>"));
    clock.advance(1);
    EXPECT_EQ(board.content(), kRestored);
    // Once the restore has run, nothing is left scheduled.
    EXPECT_FALSE(paste.restorePending());
}

TEST_F(PasteCoordinatorTest, PasteKeyFollowsTheKeyboardLayout)
{
    // Dvorak: "v" sits on the key US layouts call "." (virtual key 47).
    const std::array<quint16, 26> dvorak{0,  45, 34, 4, 2,  16, 32, 38, 5,  8,  9,  35, 46,
                                         37, 1,  15, 7, 31, 41, 40, 3,  47, 43, 11, 17, 6};
    // The paste key is looked up in the active layout rather than fixed at the US position.
    keyboard.setLayout(KeyboardInputSource{QStringLiteral("us(dvorak)"), QStringLiteral("English (Dvorak)")},
                       SimKeyboardLayout::lettersAt(dvorak));
    auto task = start(paste.pasteText(QStringLiteral("x")));
    ASSERT_TRUE(completeKeystroke(task));
    ASSERT_EQ(keys.posted().size(), 2);
    // The press and the release both use the layout's key, never a mix of the US and layout codes.
    EXPECT_EQ(keys.posted()[0].keyCode, 47);
    EXPECT_EQ(keys.posted()[1].keyCode, 47);
}

TEST_F(PasteCoordinatorTest, EmptyPasteboardKeepsDictatedText)
{
    // With nothing to save, the restore has nothing to put back and leaves the dictated text and
    // its marker in place.
    board.clear();
    auto task = start(paste.pasteText(QStringLiteral("note")));
    ASSERT_TRUE(completeKeystroke(task));
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.string(), QStringLiteral("note"));
    EXPECT_TRUE(board.types().contains(PasteboardType::transient));
}

TEST_F(PasteCoordinatorTest, FrozenClipboardOwnerStillGetsTheTextPastedAndLeavesItOnTheClipboard)
{
    // The owner never hands its content over: paste anyway, say so, and leave the dictation on
    // the clipboard rather than "restoring" nothing over it.
    board.setOwnerFrozen(true);
    // The read of the owner's content is bounded. When it runs out, the paste still goes through
    // and the log says why nothing was restored.
    auto task = start(paste.pasteText(QStringLiteral("dictated")));
    ASSERT_TRUE(completeKeystroke(task));
    EXPECT_TRUE(log.contains("Clipboard owner did not answer in time"));
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.string(), QStringLiteral("dictated"));
}

TEST_F(PasteCoordinatorTest, CopyMadeDuringRestoreDelayIsKept)
{
    auto task = start(paste.pasteText(QStringLiteral("dictated")));
    ASSERT_TRUE(completeKeystroke(task));
    // Another application copies 300 ms into the restore delay. The change is noticed and the
    // restore steps aside rather than overwrite the fresh copy.
    clock.advance(300);
    const PasteboardContent fresh{{PasteboardType::plainText, "copied meanwhile"}};
    board.copyFromOtherApp(fresh);
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.content(), fresh);
    EXPECT_TRUE(log.contains("Pasteboard changed since the paste"));
}

TEST_F(PasteCoordinatorTest, OverlappingPastesRestoreTheUsersContentNotOurText)
{
    // Both pastes are started before either finishes, so the second queues behind the first.
    auto first = start(paste.pasteText(QStringLiteral("one")));
    auto second = start(paste.pasteText(QStringLiteral("two"))); // takes its turn after the first
    ASSERT_TRUE(completeKeystroke(first));
    ASSERT_TRUE(completeKeystroke(second));
    EXPECT_EQ(board.string(), QStringLiteral("two"));
    ASSERT_EQ(keys.posted().size(), 4);
    // posted[1] is the first paste's key release, so the second press can only come after it.
    EXPECT_FALSE(keys.posted()[1].down) << "keystrokes do not interleave";

    // A third paste while the second's text is still up must not treat that text as the user's.
    // Its restore falls due while the third keystroke is held: it waits for the third paste.
    clock.advance(PasteCoordinator::kPlainRestoreMs - 20);
    auto third = start(paste.pasteText(QStringLiteral("three")));
    ASSERT_TRUE(completeKeystroke(third));
    EXPECT_EQ(board.string(), QStringLiteral("three"));
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.content(), kRestored);
}

TEST_F(PasteCoordinatorTest, WriteIsRetriedOnceAfterAPause)
{
    // After one failed write, no keystroke is sent until kRetryDelayMs has passed; then the second
    // write puts the text up.
    board.failNextWrites(1);
    auto task = start(paste.pasteText(QStringLiteral("retry me")));
    EXPECT_TRUE(keys.posted().isEmpty());
    clock.advance(PasteCoordinator::kRetryDelayMs);
    EXPECT_EQ(board.string(), QStringLiteral("retry me"));
    ASSERT_TRUE(completeKeystroke(task));
    clock.advance(PasteCoordinator::kPlainRestoreMs);
    EXPECT_EQ(board.content(), kRestored) << "the failed write's clearing did not replace the saved content";
}

TEST_F(PasteCoordinatorTest, TwoFailedWritesShowToastAndGiveTheUsersContentBack)
{
    // When both attempts fail, the task ends false with no keystroke. The user's content is back,
    // one toast is shown, and the log carries the prefix but not the text.
    board.failNextWrites(2);
    auto task = start(paste.pasteText(QStringLiteral("secret words")));
    clock.advance(PasteCoordinator::kRetryDelayMs);
    // This lets the coroutine finish after the retry timer has fired on the virtual clock.
    QCoreApplication::processEvents();
    ASSERT_TRUE(task->has_value());
    EXPECT_FALSE(task->value());
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(board.content(), kRestored);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), "Error Setting Text|This should not happen! Please contact " +
                                  ProductAddresses::current().supportEmail + ".|error|4");
    EXPECT_TRUE(log.contains("[UTILITY] Failed to set text: "));
    EXPECT_FALSE(log.contains("secret words"));
}

TEST_F(PasteCoordinatorTest, FailedKeystrokeGivesTheUsersContentBack)
{
    // A failing synthesizer ends the task at once, without any clock advance, and the user's
    // content is put straight back.
    keys.setFails(true);
    auto task = start(paste.pasteText(QStringLiteral("lost")));
    ASSERT_TRUE(task->has_value());
    EXPECT_FALSE(task->value());
    EXPECT_TRUE(log.contains("[UTILITY] Failed to simulate Command+V"));
    EXPECT_EQ(board.content(), kRestored);
}

TEST_F(PasteCoordinatorTest, HtmlPasteCarriesEscapedTextAndSignature)
{
    // The referral code is read through this function when the paste runs, not when it is set.
    paste.setReferralCode([] { return QStringLiteral("AB12"); });
    auto task = start(paste.pasteHTMLWithSignature(QStringLiteral("a < b & c\nd")));
    // The HTML part escapes < and &, turns each \n into <br/> and adds a signature with a referral
    // link. The plain-text part gets the same signature without the link.
    EXPECT_EQ(board.types(), QStringList({PasteboardType::html, PasteboardType::plainText}));
    EXPECT_EQ(board.string(PasteboardType::html),
              "a &lt; b &amp; c<br/>d<br/><br/>\n--<br/>\nSent with <a href=\"" +
                  ProductAddresses::current().websiteRoot + "/?ref=AB12\">Tarrow Rozaz</a><br/>");
    EXPECT_EQ(board.string(), QStringLiteral("a < b & c\nd\n\n--\nSent with Tarrow Rozaz"));
    ASSERT_TRUE(completeKeystroke(task));
    // Rich pastes wait kRichRestoreMs before restoring, not the plain delay.
    clock.advance(PasteCoordinator::kRichRestoreMs);
    EXPECT_EQ(board.content(), kRestored);

    // With no referral function, the link ends in "?ref=" followed directly by the closing quote.
    paste.setReferralCode({});
    start(paste.pasteHTMLWithSignature(QStringLiteral("x")));
    EXPECT_TRUE(
        board.string(PasteboardType::html)->contains(ProductAddresses::current().websiteRoot + "/?ref=\""));
}

TEST_F(PasteCoordinatorTest, RichPasteCarriesLinksInsideTheText)
{
    // Links are (start, length, url): (4, 4) covers "docs", while (10, 30) would reach character
    // 40 of a 15-character text.
    AttributedText attributed{QStringLiteral("see docs {here}"),
                              {{4, 4, QStringLiteral("https://example.org/docs")},
                               {10, 30, QStringLiteral("https://example.org/too-long")}}};
    auto task = start(paste.pasteRichText(attributed.text, attributed));
    EXPECT_EQ(board.string(), attributed.text);
    const QByteArray rtf = board.data(PasteboardType::rtf).value_or(QByteArray());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(
        rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/docs\"}}{\\fldrslt docs}}"));
    EXPECT_FALSE(rtf.contains("too-long")) << "a link reaching past the text is skipped";
    // RTF braces are escaped so the literal {here} does not open a group.
    EXPECT_TRUE(rtf.contains("\\{here\\}"));
    ASSERT_TRUE(completeKeystroke(task));
    clock.advance(PasteCoordinator::kRichRestoreMs);
    EXPECT_EQ(board.content(), kRestored);
}

TEST(RichTextTest, RtfEscapesNonAsciiAndLineBreaks)
{
    const QByteArray rtf = RichText::toRtf({QString::fromUtf8("é\\\n€"), {}});
    EXPECT_TRUE(rtf.contains("\\u233?\\\\\\line\n\\u8364?")) << rtf.constData();
}

} // namespace
