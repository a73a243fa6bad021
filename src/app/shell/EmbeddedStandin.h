#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>

#include <memory>

namespace tarrow {

// The offline backend: with no backend configured, the application runs the local stand-in as a
// child on a free loopback port (its control routes off) and points every hosted-service setting
// at it. The child leaves when this object stops it, or by itself when its input closes because
// this process has gone.
class EmbeddedStandin
{
public:
    explicit EmbeddedStandin(QString program);
    ~EmbeddedStandin();
    EmbeddedStandin(const EmbeddedStandin&) = delete;
    EmbeddedStandin& operator=(const EmbeddedStandin&) = delete;

    // True when neither the environment nor the private settings file names a backend.
    static bool wanted(const QString& configFile);
    // "<folder of this program>/tarrow_standin".
    static QString defaultProgram();

    // Starts the child and waits (bounded) until it listens; false with the reason in error().
    bool start(int timeoutMs = 10000);
    void stop();
    bool isRunning() const;

    QUrl baseUrl() const;       // http://127.0.0.1:<port>
    QUrl speechStreamUrl() const; // ws://127.0.0.1:<socket port>/environments/production/websocket
    QString error() const { return m_error; }
    // The keys the child accepts, and no other: made up for this object, the same over restarts.
    QString anonKey() const { return m_anonKey; }
    QString speechKey() const { return m_speechKey; }

    // Points the backend, speech, middleware and web-API settings of this process at the child.
    void exportSettings() const;

private:
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    int m_socketPort = 0;
    QString m_error;
    QString m_anonKey;
    QString m_speechKey;
};

} // namespace tarrow
