// The keyring store against a real Secret Service (run_with_keyring.sh provides one).
#include "platform/backend/KeychainSessionStore.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include "support/MissingTool.h"
#include <QUuid>

namespace tarrow::test {
namespace {

TEST(KeyringSessionStoreTest, KeepsTheSessionInTheKeyringAcrossInstances)
{
    if (!qEnvironmentVariableIsSet("TARROW_KEYRING_SESSION"))
        TARROW_MISSING_TOOL() << "needs run_with_keyring.sh";
    const QString key = QStringLiteral("session-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray session = "{\"refresh_token\":\"rt-keyring-41c2\"}";
    {
        KeychainSessionStore store(QStringLiteral("TarrowMacTest"), key);
        runTask(store.save(session));
        EXPECT_FALSE(store.usingFallback());
    }
    KeychainSessionStore again(QStringLiteral("TarrowMacTest"), key);
    EXPECT_EQ(runTask(again.load()).value_or(QByteArray()), session);
    EXPECT_FALSE(again.usingFallback());
    runTask(again.clear());
    KeychainSessionStore cleared(QStringLiteral("TarrowMacTest"), key);
    EXPECT_FALSE(runTask(cleared.load()));
    EXPECT_FALSE(cleared.usingFallback());
}

} // namespace
} // namespace tarrow::test
