/*
 * Builds the backend configuration from four layers, checked per key in order: settings the
 * process gave itself, environment variables, a private JSON configuration file, then built-in
 * defaults. The process settings sit in a static hash behind a mutex, which setProcessSettings
 * replaces whole and setting() reads. fromEnvironment reads the file once and asks setting() for
 * each value; only the offline flag comes from the process settings alone.
 */
#include "platform/backend/BackendConfig.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtGlobal>

namespace tarrow {

namespace {
// The one place the backend's location lives. The anonymous key has no built-in value: a build
// that talks to the hosted project gets it from the environment (or its launcher).
constexpr const char* kDefaultBaseUrl = "https://backend.tarrow.app";
// An empty default: without a process setting, an environment variable or a file entry, the anon
// key stays empty.
constexpr const char* kDefaultAnonKey = "";
constexpr const char* kDefaultSpeechHost = "https://model.speech.tarrow.app";
constexpr const char* kDefaultMiddlewareBase = "https://llm.tarrow.app";
constexpr const char* kDefaultWebApiBase = "https://tarrow.app/api/v1";

// The configuration file's values, or none when it is missing, unreadable or readable by others.
Json readConfigFile(const QString& path)
{
    // A missing path or file yields an empty object, so every key falls back to its default.
    if (path.isEmpty() || !QFileInfo::exists(path)) return Json::object();
    const auto permissions = QFileInfo(path).permissions();
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Any group or other read or write bit rejects the whole file: mode 0640 or 0604 is refused,
    // while 0600 or 0400 passes.
    if (permissions & others) {
        tlog(QStringLiteral("Service configuration ignored: the file must be private to the user (0600)"));
        return Json::object();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    auto parsed = json::tryDecode(file.readAll());
    // Unparsable text, or JSON whose top level is an array or a string, is dropped as a whole and
    // never partly used.
    if (!parsed || !parsed->is_object()) {
        tlog(QStringLiteral("Service configuration ignored: not a JSON object"));
        return Json::object();
    }
    return *parsed;
}

QMutex processSettingsMutex;
QHash<QString, QString>& processSettings()
{
    static QHash<QString, QString> settings;
    return settings;
}

// An empty value at any layer counts as unset, so the next layer is tried: an empty
// TARROW_BACKEND_URL in the environment still yields the file's value or the default.
QString setting(const Json& file, const char* name, const QString& fallback)
{
    {
        QMutexLocker lock(&processSettingsMutex);
        const QString own = processSettings().value(QString::fromLatin1(name));
        if (!own.isEmpty()) return own;
    }
    const QString fromEnv = qEnvironmentVariable(name);
    if (!fromEnv.isEmpty()) return fromEnv;
    if (auto v = json::stringAt(file, name); v && !v->isEmpty()) return *v;
    return fallback;
}
} // namespace

void BackendConfig::setProcessSettings(const QHash<QString, QString>& settings)
{
    QMutexLocker lock(&processSettingsMutex);
    processSettings() = settings;
}

QUrl BackendConfig::defaultBaseUrl()
{
    return QUrl(QString::fromLatin1(kDefaultBaseUrl));
}

BackendConfig BackendConfig::fromEnvironment(const QString& configFile)
{
    const Json file = readConfigFile(configFile);
    BackendConfig config;
    config.baseUrl = QUrl(setting(file, "TARROW_BACKEND_URL", defaultBaseUrl().toString()));
    config.anonKey = setting(file, "TARROW_BACKEND_ANON_KEY", QString::fromLatin1(kDefaultAnonKey));
    const QString speechHost = QString::fromLatin1(kDefaultSpeechHost);
    config.speechPredictUrl = QUrl(
        setting(file, "TARROW_SPEECH_URL", speechHost + QStringLiteral("/environments/production/predict")));
    QString wsHost = speechHost;
    // Replaces the first five characters of the default host, its scheme https, with wss; the
    // stream default comes from the built-in host, never from TARROW_SPEECH_URL.
    wsHost.replace(0, 5, QStringLiteral("wss"));
    config.speechStreamUrl = QUrl(setting(file, "TARROW_SPEECH_STREAM_URL",
                                          wsHost + QStringLiteral("/environments/production/websocket")));
    config.speechApiKey = setting(file, "TARROW_SPEECH_API_KEY", QString());
    config.middlewareBaseUrl =
        QUrl(setting(file, "TARROW_MIDDLEWARE_URL", QString::fromLatin1(kDefaultMiddlewareBase)));
    config.webApiBaseUrl = QUrl(setting(file, "TARROW_WEB_API_URL", QString::fromLatin1(kDefaultWebApiBase)));
    {
        QMutexLocker lock(&processSettingsMutex);
        // Any non-empty value, even "0", turns offline on.
        config.offline = !processSettings().value(QStringLiteral("TARROW_OFFLINE")).isEmpty();
    }
    return config;
}

} // namespace tarrow
