// The keyring store without a keyring: the session stays in memory and never lands in a file.
#include "platform/backend/KeychainSessionStore.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

namespace tarrow::test {
namespace {

bool anyFileUnderContains(const QString& root, const QByteArray& needle)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) return true;
    }
    return false;
}

TEST(KeychainSessionStoreTest, WithoutAKeyringTheSessionStaysInMemoryOnly)
{
    // No session bus answers here, so no Secret Service either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarrow-test-bus");
    KeychainSessionStore store(QStringLiteral("TarrowMacTest"), QStringLiteral("session"));
    const QByteArray secret = "{\"refresh_token\":\"rt-secret-7f3a9c\"}";

    EXPECT_FALSE(runTask(store.load()));
    runTask(store.save(secret));
    EXPECT_TRUE(store.usingFallback());
    EXPECT_EQ(runTask(store.load()).value_or(QByteArray()), secret);
    EXPECT_FALSE(anyFileUnderContains(qEnvironmentVariable("HOME"), "rt-secret-7f3a9c"));

    runTask(store.clear());
    EXPECT_FALSE(runTask(store.load()));
}

} // namespace
} // namespace tarrow::test
