#pragma once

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

    // TARROW_BACKEND_URL and TARROW_BACKEND_ANON_KEY, falling back to the defaults.
    static BackendConfig fromEnvironment();
    static QUrl defaultBaseUrl();

    bool isValid() const { return baseUrl.isValid() && !baseUrl.host().isEmpty(); }
};

} // namespace tarrow
