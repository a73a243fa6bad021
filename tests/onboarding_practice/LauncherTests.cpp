// Opening suggested applications on Linux: desktop entries found in the XDG folders go to
// `gio launch`, web addresses to `xdg-open`, each as one argument (PATH shims record the calls).
#include "platform/foundation/Logger.h"
#include "platform/workspace/linux/XdgApplicationLauncher.h"
#include "support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarrow {
namespace {

// Tests the XDG application launcher against a temporary directory that takes the place of PATH
// and the XDG data folders. The fixture puts shell shims for gio and xdg-open first on PATH; each
// shim appends its arguments, one per line, to a log file that the tests read back. Desktop
// entries are written on demand into the home or system applications folder. The constructor saves
// the three environment variables and the destructor restores them, so each test starts from its
// own folders.
class XdgLauncherTest : public ::testing::Test
{
protected:
    XdgLauncherTest()
    {
        // Kept in the order PATH, XDG_DATA_HOME, XDG_DATA_DIRS; the destructor restores them by
        // that index.
        saved = {qgetenv("PATH"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS")};
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("home/applications");
        QDir(dir.path()).mkpath("system/applications");
        // The shim folder goes first, so the shims are found before any installed program; the
        // rest of PATH is kept.
        qputenv("PATH", (dir.filePath("bin") + ":" + saved[0]).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath("system").toUtf8());
        // Both shims exit 0 until a test rewrites one with another code.
        shim("gio", 0);
        shim("xdg-open", 0);
    }
    ~XdgLauncherTest() override
    {
        qputenv("PATH", saved[0]);
        qputenv("XDG_DATA_HOME", saved[1]);
        qputenv("XDG_DATA_DIRS", saved[2]);
    }
    // A program that writes its arguments, one per line, to <name>.log and exits with code.
    void shim(const QString& name, int code)
    {
        // Writing to the same path replaces an earlier shim, as the failure test does.
        QFile f(dir.filePath("bin/" + name));
        f.open(QIODevice::WriteOnly);
        f.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\nexit %2\n")
                .arg(dir.filePath(name + ".log"))
                .arg(code)
                .toUtf8());
        // The owner execute bit lets the shell run the file through PATH.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void entry(const QString& folder, const QString& id)
    {
        QFile f(dir.filePath(folder + "/applications/" + id));
        f.open(QIODevice::WriteOnly);
        // Every entry has the same minimal content; only the file name differs.
        f.write("[Desktop Entry]\nType=Application\nName=X\nExec=true\n");
    }
    QStringList calls(const QString& name)
    {
        QFile f(dir.filePath(name + ".log"));
        // A missing log means the program never ran, which gives an empty list.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QList<QByteArray> saved;
    XdgApplicationLauncher launcher;
};

// The home copy of an id hides the system copy, and home results come before system ones.
TEST_F(XdgLauncherTest, FindsEntriesInTheUserFolderFirstAndLaunchesWithGio)
{
    EXPECT_TRUE(launcher.applicationLocations("com.apple.mail").isEmpty());
    entry("system", "thunderbird.desktop");
    entry("system", "org.gnome.Evolution.desktop");
    entry("home", "org.gnome.Evolution.desktop");
    const QStringList found = launcher.applicationLocations("com.apple.mail");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], dir.filePath("home/applications/org.gnome.Evolution.desktop"));
    EXPECT_EQ(found[1], dir.filePath("system/applications/thunderbird.desktop"));
    EXPECT_TRUE(launcher.applicationLocations("com.microsoft.Word").isEmpty());
    // An id shaped like a relative path finds nothing.
    EXPECT_TRUE(launcher.applicationLocations("../../etc").isEmpty());

    EXPECT_TRUE(launcher.openApplication(found[0]));
    // The launch runs asynchronously, so the test waits until gio has logged exactly two
    // arguments: "launch" and the entry path.
    EXPECT_TRUE(test::waitUntil([&] { return calls("gio").size() == 2; }));
    EXPECT_EQ(calls("gio"), (QStringList{"launch", found[0]}));
}

TEST_F(XdgLauncherTest, OpensOnlyHttpAddressesAsOneArgument)
{
    // The address reaches xdg-open as one literal argument: the $(touch x) part is not run, which
    // the check for no file x confirms.
    EXPECT_TRUE(launcher.openUrl(QUrl("https://mail.google.com/?a=1;b=$(touch x)")));
    EXPECT_TRUE(test::waitUntil([&] { return calls("xdg-open").size() == 1; }));
    EXPECT_TRUE(calls("xdg-open")[0].startsWith("https://mail.google.com/"));
    // Non-http schemes and an https address with no host are refused.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "https://"})
        EXPECT_FALSE(launcher.openUrl(QUrl(bad))) << bad;
    // Lets any queued launch run before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls("xdg-open").size(), 1);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("x")));
}

TEST_F(XdgLauncherTest, FailingOrMissingProgramsLogOneLine)
{
    // The xdg-open shim now exits 3, and exactly one log line must report the failure.
    shim("xdg-open", 3);
    LogCapture log;
    launcher.openUrl(QUrl("https://example.org/"));
    EXPECT_TRUE(test::waitUntil([&] { return log.lines().size() == 1; }));
    EXPECT_TRUE(log.contains("xdg-open failed"));

    // With gio deleted and PATH narrowed to the shim folder, gio cannot be found anywhere.
    QFile::remove(dir.filePath("bin/gio"));
    qputenv("PATH", dir.filePath("bin").toUtf8());
    entry("home", "slack.desktop");
    log.clear();
    // value(0) gives an empty string when nothing is found.
    launcher.openApplication(launcher.applicationLocations("com.tinyspeck.slackmacgap").value(0));
    EXPECT_TRUE(test::waitUntil([&] { return log.lines().size() == 1; }));
    EXPECT_TRUE(log.contains("Could not run gio"));
}

} // namespace
} // namespace tarrow
