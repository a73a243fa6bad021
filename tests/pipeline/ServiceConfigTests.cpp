// The speech and language-model services' configuration: environment first, then a private file.
#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Logger.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// Creates services.json in the temporary directory with all three keys. It sets the permissions
// only after closing the file, so the content is fully written before the mode changes. The path
// it returns is handed straight to fromEnvironment.
QString writeConfig(const QTemporaryDir& dir, QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath(QStringLiteral("services.json"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(
        R"({"TARROW_SPEECH_API_KEY":"file-key","TARROW_SPEECH_URL":"https://file.example/environments/production/predict",)"
        R"("TARROW_MIDDLEWARE_URL":"https://llm.file.example"})");
    f.close();
    f.setPermissions(permissions);
    return path;
}
} // namespace

TEST(ServiceConfigTest, EnvironmentBeatsAPrivateFileAndAnOpenFileIsIgnored)
{
    QTemporaryDir dir;
    // All three variables are cleared first, so a value inherited from the surrounding environment
    // cannot hide what the file supplies.
    qunsetenv("TARROW_SPEECH_API_KEY");
    qunsetenv("TARROW_SPEECH_URL");
    qunsetenv("TARROW_MIDDLEWARE_URL");
    const QString path = writeConfig(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    BackendConfig fromFile = BackendConfig::fromEnvironment(path);
    EXPECT_EQ(fromFile.speechApiKey, "file-key");
    EXPECT_EQ(fromFile.speechPredictUrl.toString(), "https://file.example/environments/production/predict");
    EXPECT_EQ(fromFile.middlewareBaseUrl.toString(), "https://llm.file.example");
    // The file holds no stream address, yet the configuration still carries one ending in the
    // websocket path.
    EXPECT_TRUE(fromFile.speechStreamUrl.path().endsWith("/environments/production/websocket"));

    // With the variable set, the environment's key wins over the file's key, while the same
    // owner-only file is still readable.
    qputenv("TARROW_SPEECH_API_KEY", "env-key");
    EXPECT_EQ(BackendConfig::fromEnvironment(path).speechApiKey, "env-key");
    qunsetenv("TARROW_SPEECH_API_KEY");

    LogCapture log;
    // Adding ReadOther opens the file to other users. The whole file must then be ignored: the key
    // is empty, the middleware address falls back to its default, and no log line may echo the
    // file's key.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const BackendConfig open = BackendConfig::fromEnvironment(path);
    EXPECT_TRUE(open.speechApiKey.isEmpty()) << "no key is built in, and an open file is not trusted";
    EXPECT_EQ(open.middlewareBaseUrl.toString(), "https://llm.tarrow.app");
    EXPECT_TRUE(log.contains("Service configuration ignored"));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("file-key"));
}
