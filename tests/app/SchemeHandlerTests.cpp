/*
 * Checks that XdgSchemeHandler writes a desktop entry making the binary the handler of the tarrow
 * URL scheme, and that it registers that entry through xdg-mime. The entry is checked line by line
 * and then passed through desktop-file-validate. The xdg-mime call is exercised with a shell
 * script that records its arguments.
 */
#include "platform/foundation/FileIO.h"
#include "platform/system/linux/XdgSchemeHandler.h"

#include "support/MissingTool.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

TEST(XdgSchemeHandler, WritesAValidEntryPassingTheLinkToTheBinary)
{
    // Without the validator, the missing tool is reported through TARROW_MISSING_TOOL.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        TARROW_MISSING_TOOL() << "desktop-file-validate (desktop-file-utils) is not installed";
    QTemporaryDir dir;
    struct Case
    {
        QString executable;
        QString exec;
    };
    // In the second case, quote, dollar and backslash get a backslash, and each backslash is then
    // doubled again for the file's string escaping. For example, "x" becomes \\"x\\", \z becomes
    // \\\\z, and %u inside the path becomes %%u.
    const Case cases[] = {
        {"/opt/tarrow/bin/TarrowMac", R"(Exec="/opt/tarrow/bin/TarrowMac" %u)"},
        // Quotes, dollar, backslash and percent are escaped; the %u after them stays a field code.
        {R"(/home/a b/"x"/$y\z%u/TarrowMac)", R"(Exec="/home/a b/\\"x\\"/\\$y\\\\z%%u/TarrowMac" %u)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        XdgSchemeHandler handler(dir.filePath("applications"), "com.tarrow.TarrowMac", c.executable,
                                 "tarrow");
        // An empty string means success; any failure comes back as a message.
        ASSERT_EQ(handler.writeEntry(), QString());
        EXPECT_EQ(handler.filePath(), dir.filePath("applications/com.tarrow.TarrowMac.desktop"));
        const QString entry = QString::fromUtf8(fileio::readAll(handler.filePath()).value());
        EXPECT_TRUE(entry.split('\n').contains(c.exec)) << entry.toStdString();
        EXPECT_TRUE(entry.split('\n').contains("MimeType=x-scheme-handler/tarrow;")) << entry.toStdString();

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {handler.filePath()});
        ASSERT_TRUE(validate.waitForFinished(20000));
        const QString output = QString::fromUtf8(validate.readAll());
        EXPECT_EQ(validate.exitCode(), 0) << output.toStdString();
        // Exit code 0 still allows warnings, so empty output is demanded as well.
        EXPECT_TRUE(output.trimmed().isEmpty()) << "no warnings either: " << output.toStdString();
    }

    // A relative executable path must be refused with an error.
    XdgSchemeHandler relative(dir.filePath("applications"), "com.tarrow.TarrowMac", "bin/TarrowMac",
                              "tarrow");
    EXPECT_NE(relative.writeEntry(), QString());
}

// xdg-mime gets an argument list naming the entry; its absence or failure is reported, never fatal.
TEST(XdgSchemeHandler, RegistersTheEntryWithXdgMime)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("args");
    const QString fake = dir.filePath("fake-xdg-mime");
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument is written on its own line to the record file, so the expected text is the
    // exact argument list.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    XdgSchemeHandler handler(dir.filePath("applications"), "com.tarrow.TarrowMac", "/opt/TarrowMac",
                             "tarrow");
    EXPECT_EQ(handler.makeDefault(fake), QString());
    EXPECT_EQ(fileio::readAll(record).value(),
              "default\ncom.tarrow.TarrowMac.desktop\nx-scheme-handler/tarrow\n");

    // Both a missing program and one exiting nonzero come back as error strings.
    EXPECT_NE(handler.makeDefault(dir.filePath("no-such-program")), QString());
    EXPECT_NE(handler.makeDefault("/bin/false"), QString());
}
