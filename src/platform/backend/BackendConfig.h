#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

namespace tarrow {

// Where the hosted backend is and the public (anonymous) key it expects. Read at run time; the
// defaults below are the only place these values live.
struct BackendConfig
{
    QUrl baseUrl;    // project URL; /auth/v1, /rest/v1, /functions/v1 hang off it
    QString anonKey; // sent as "apikey", and as bearer while signed out
    int requestTimeoutMs = 60000;

    // The hosted speech model and the language-model services. The key has no built-in value.
    QUrl speechPredictUrl;  // ".../environments/production/predict"
    QUrl speechStreamUrl;   // "wss://.../environments/production/websocket"
    QString speechApiKey;   // sent as "Api-Key <key>"
    QUrl middlewareBaseUrl; // "/llm/..." hangs off it
    QUrl webApiBaseUrl;     // ends in "/api/v1"

    // The services are this process's own embedded backend (TARROW_OFFLINE among its process
    // settings): no mail reaches anyone, no browser sign-in can come back and no language model
    // answers. Never taken from the environment or the file.
    bool offline = false;

    // TARROW_BACKEND_URL, TARROW_BACKEND_ANON_KEY, TARROW_SPEECH_URL, TARROW_SPEECH_STREAM_URL,
    // TARROW_SPEECH_API_KEY, TARROW_MIDDLEWARE_URL and TARROW_WEB_API_URL, each falling back to the
    // same key in configFile (a JSON object; read only when private to the user, mode 0600), then
    // to the defaults. No value is ever logged.
    static BackendConfig fromEnvironment(const QString& configFile = {});
    static QUrl defaultBaseUrl();

    // Settings this process gives itself (its embedded backend's), by the same names; they come
    // before the environment and the file. They stay inside the process: a program it starts (a
    // relaunch of itself, a browser, a helper) never inherits them.
    static void setProcessSettings(const QHash<QString, QString>& settings);

    bool isValid() const { return baseUrl.isValid() && !baseUrl.host().isEmpty(); }
};

} // namespace tarrow
