#include "platform/workspace/linux/DesktopUrlOpener.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

// The desktop opener is handed only web addresses: any other scheme would let a caller launch
// whatever handler the desktop has for it.
TEST(DesktopUrlOpener, RefusesEverythingButWebAddresses)
{
    DesktopUrlOpener opener;
    for (const char* url : {"file:///etc/passwd", "tarrow://reset-password", "javascript:alert(1)",
                            "not a url", "smb://host/share"})
        EXPECT_FALSE(opener.open(QUrl(QString::fromLatin1(url)))) << url;
}

// With no browser to take the address (xdg-open exits with an error, or there is no xdg-open at
// all), the opener says so once, so the link is not silently dead; a browser that takes it is no
// failure.
TEST(DesktopUrlOpener, SaysWhenNoBrowserOpensTheAddress)
{
    QTemporaryDir bin;
    const auto script = [&](const char* name, const char* body) {
        QFile file(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("no-browser", "echo 'xdg-open: no method available for opening' >&2; exit 3");
    script("browser", "touch \"$0.ran\"; exit 0");
    const QUrl address(QStringLiteral("https://tarrow.app/release-notes"));
    const struct
    {
        const char* program;
        int failures;
    } cases[] = {{"no-browser", 1}, {"browser", 0}, {"no-such-opener", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        QList<QUrl> failed;
        const QString program = QString::fromLatin1(c.program) == QLatin1String("no-such-opener")
                                    ? bin.filePath(QStringLiteral("no-such-opener"))
                                    : bin.filePath(QString::fromLatin1(c.program));
        DesktopUrlOpener opener([&](const QUrl& url) { failed << url; }, program);
        const bool started = opener.open(address);
        EXPECT_EQ(started,
                  c.failures == 0 || QString::fromLatin1(c.program) != QLatin1String("no-such-opener"));
        // A failure comes once the opener has exited; a browser that took the address has run.
        if (c.failures)
            test::waitUntil([&] { return failed.size() >= c.failures; }, 10000);
        else
            EXPECT_TRUE(
                test::waitUntil([&] { return QFile::exists(program + QStringLiteral(".ran")); }, 10000));
        ASSERT_EQ(failed.size(), c.failures);
        if (c.failures) EXPECT_EQ(failed.constFirst(), address);
    }
}
