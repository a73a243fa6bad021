// Pasting into a real Qt text field on a private X server: the text arrives through the clipboard
// and an XTest Ctrl+V resolved through the current layout, and the clipboard's earlier text and
// image come back afterwards. Runs with the US, Dvorak and French layouts.
#include "DesktopTestSupport.h"
#include "X11TestEnvironment.h"
#include "desktop/PasteCoordinator.h"
#include "platform/input/linux/X11InputPlatform.h"
#include "platform/pasteboard/linux/QtPasteboard.h"

#include "support/MissingTool.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

class X11PasteTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!X11TestEnvironment::xserver) TARROW_MISSING_TOOL() << "Xvfb is not available";
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            TARROW_MISSING_TOOL() << "no setxkbmap";
        const int rc = QProcess::execute(QStringLiteral("setxkbmap"),
                                         {QStringLiteral("-display"),
                                          QString::fromLatin1(X11TestEnvironment::xserver->display()),
                                          QString::fromLatin1(GetParam())});
        ASSERT_EQ(rc, 0) << "setxkbmap " << GetParam();
    }
};

TEST_P(X11PasteTest, DictatedTextArrivesAndEarlierClipboardComesBack)
{
    VirtualClock clock;
    QtPasteboard board;
    X11InputPlatform input(X11TestEnvironment::xserver->display());
    KeyboardLayoutDetector layout(input.keyboardLayout());
    PasteCoordinator paste(board, input.keySynthesizer(), layout, clock);

    // The layout decides the key: Dvorak types "v" on the key US layouts call "." (47).
    const quint16 vKey = layout.keyCode(QStringLiteral("V"));
    EXPECT_EQ(vKey == 47, QByteArray(GetParam()) == "dvorak") << "virtual key " << vKey;

    PasteTargetProcess target;
    ASSERT_TRUE(target.start());
    const QByteArray before = target.ask("clipboard");
    ASSERT_TRUE(before.startsWith("clipboard:")) << before.constData();
    const QList<QByteArray> earlier = before.mid(10).split('|');
    ASSERT_EQ(earlier.size(), 3);
    ASSERT_FALSE(earlier[2].isEmpty()) << "the target put an image on the clipboard";

    const QString dictated = QStringLiteral("héllo <b>");
    auto task = start(paste.pasteText(dictated));
    // The target's clipboard is read off the UI thread first; our write follows.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->ownsClipboard(); }));
    ASSERT_EQ(board.string(), dictated);
    ASSERT_TRUE(waitUntil([&] { return task->has_value(); }));
    ASSERT_TRUE(task->value());
    EXPECT_TRUE(waitUntil([&] { return target.text() == dictated; }, 10000)) << target.text().toStdString();

    clock.advance(PasteCoordinator::kPlainRestoreMs);
    // The target learns of the new owner asynchronously (it may still hold the old type list).
    QList<QByteArray> after;
    waitUntil([&] {
        after = target.ask("clipboard").mid(10).split('|');
        return after.size() == 3 && after[2] == earlier[2];
    });
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(QByteArray::fromBase64(after[1]), "earlier");
    EXPECT_EQ(after[2], earlier[2]) << "the same PNG bytes come back";
    EXPECT_TRUE(after[0].contains("image/png")) << after[0].constData();
    EXPECT_FALSE(after[0].contains("nspasteboard")) << "no marker of our paste is left";
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11PasteTest, ::testing::Values("us", "dvorak", "fr"));

} // namespace
