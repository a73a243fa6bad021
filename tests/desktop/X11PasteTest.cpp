// Pasting into a real Qt text field on a private X server: the text arrives through the clipboard
// and an XTest Ctrl+V resolved through the current layout, and the clipboard's earlier text and
// image come back afterwards. Runs with the US, Dvorak and French layouts.
#include "DesktopTestSupport.h"
#include "XvfbServer.h"
#include "desktop/PasteCoordinator.h"
#include "desktop/linux/XTestShortcutSender.h"
#include "platform/pasteboard/linux/QtPasteboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

XvfbServer* g_server = nullptr;

class PasteTarget
{
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral(PASTE_TARGET_PATH));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        return m_process.waitForStarted(5000) && !readLine(10000).isEmpty();
    }
    ~PasteTarget()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Asks and waits, serving our own clipboard requests meanwhile (the target may read from us).
    QByteArray ask(const QByteArray& command)
    {
        m_process.write(command + "\n");
        return readLine(10000);
    }
    QString text() { return QString::fromUtf8(QByteArray::fromBase64(ask("text").mid(5))); }

private:
    QByteArray readLine(int timeoutMs)
    {
        if (!waitUntil([&] { return m_process.canReadLine(); }, timeoutMs)) return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

class X11PasteTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!g_server) GTEST_SKIP() << "Xvfb is not available";
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) GTEST_SKIP() << "no setxkbmap";
        const int rc = QProcess::execute(QStringLiteral("setxkbmap"),
                                         {QStringLiteral("-display"), QString::fromLatin1(g_server->display()),
                                          QString::fromLatin1(GetParam())});
        ASSERT_EQ(rc, 0) << "setxkbmap " << GetParam();
    }
};

TEST_P(X11PasteTest, DictatedTextArrivesAndEarlierClipboardComesBack)
{
    VirtualClock clock;
    QtPasteboard board;
    XTestShortcutSender keys;
    PasteCoordinator paste(board, keys, clock);

    // The layout decides the key: Dvorak types "v" on the key US layouts call ".".
    const unsigned vKey = keys.keycodeFor(QLatin1Char('v'));
    ASSERT_NE(vKey, 0u);
    EXPECT_EQ(vKey == 60, QByteArray(GetParam()) == "dvorak") << "keycode " << vKey;

    PasteTarget target;
    ASSERT_TRUE(target.start());
    const QByteArray before = target.ask("clipboard");
    ASSERT_TRUE(before.startsWith("clipboard:")) << before.constData();
    const QList<QByteArray> earlier = before.mid(10).split('|');
    ASSERT_EQ(earlier.size(), 3);
    ASSERT_FALSE(earlier[2].isEmpty()) << "the target put an image on the clipboard";

    const QString dictated = QStringLiteral("héllo <b>");
    auto task = start(paste.pasteText(dictated));
    ASSERT_EQ(board.string(), dictated);
    clock.advance(PasteCoordinator::kKeyHoldMs);
    ASSERT_TRUE(waitUntil([&] { return task->has_value(); }));
    ASSERT_TRUE(task->value());
    EXPECT_TRUE(waitUntil([&] { return target.text() == dictated; }, 10000)) << target.text().toStdString();

    clock.advance(PasteCoordinator::kPlainRestoreMs);
    const QList<QByteArray> after = target.ask("clipboard").mid(10).split('|');
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(QByteArray::fromBase64(after[1]), "earlier");
    EXPECT_EQ(after[2], earlier[2]) << "the same PNG bytes come back";
    EXPECT_TRUE(after[0].contains("image/png")) << after[0].constData();
    EXPECT_FALSE(after[0].contains("nspasteboard")) << "no marker of our paste is left";
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11PasteTest, ::testing::Values("us", "dvorak", "fr"));

} // namespace

// Own main: the X server must exist before the Qt application connects to it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarrow-x11-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8() + "/runtime");

    XvfbServer server;
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing && server.start()) {
        g_server = &server;
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int code;
    {
        QGuiApplication app(argc, argv);
        code = RUN_ALL_TESTS();
    }
    return code;
}
