/*
 * Wraps a running StandinProcess with the speech service's addresses and a fixed API key. Tests
 * read what the service recorded through status and change its replies through script, both on the
 * /__control/speech endpoint.
 */
#pragma once

#include "StandinProcess.h"

#include <QUrl>

namespace tarrow::test {

// The stand-in's speech service: where it listens and what it saw.
struct SpeechStandin
{
    StandinProcess& standin;

    static QString apiKey() { return QStringLiteral("standin-speech-key"); }
    QUrl predictUrl() const
    {
        QUrl u = standin.baseUrl();
        u.setPath(QStringLiteral("/environments/production/predict"));
        return u;
    }
    QUrl streamUrl()
    {
        QUrl u;
        u.setScheme(QStringLiteral("ws"));
        u.setHost(QStringLiteral("127.0.0.1"));
        // The WebSocket listens on its own port, which is read from the live status on each call,
        // so the process must already be started. predictUrl instead reuses baseUrl.
        u.setPort(status()["ws_port"].get<int>());
        u.setPath(QStringLiteral("/environments/production/websocket"));
        return u;
    }
    StandinProcess::Json status()
    {
        return standin.control(QStringLiteral("GET"), QStringLiteral("/__control/speech"));
    }
    void script(const StandinProcess::Json& s)
    {
        standin.control(QStringLiteral("POST"), QStringLiteral("/__control/speech"), s);
    }
};

} // namespace tarrow::test
