#include "platform/backend/BackendConfig.h"

#include <QtGlobal>

namespace tarrow {

namespace {
// The one place the backend's location lives. The anonymous key has no built-in value: a build
// that talks to the hosted project gets it from the environment (or its launcher).
constexpr const char* kDefaultBaseUrl = "https://backend.tarrow.app";
constexpr const char* kDefaultAnonKey = "";
} // namespace

QUrl BackendConfig::defaultBaseUrl()
{
    return QUrl(QString::fromLatin1(kDefaultBaseUrl));
}

BackendConfig BackendConfig::fromEnvironment()
{
    BackendConfig config;
    const QString url = qEnvironmentVariable("TARROW_BACKEND_URL");
    config.baseUrl = url.isEmpty() ? defaultBaseUrl() : QUrl(url);
    config.anonKey = qEnvironmentVariable("TARROW_BACKEND_ANON_KEY", QString::fromLatin1(kDefaultAnonKey));
    return config;
}

} // namespace tarrow
