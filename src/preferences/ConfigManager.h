#pragma once

#include <QCoroTask>
#include <QObject>

namespace tarrow {

class BackendClient;

// The settings the application reads from the backend's "app_config" table instead of shipping
// them. Nothing is kept on disk: every launch starts from the defaults until a load succeeds.
class ConfigManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool productHunt READ productHunt NOTIFY productHuntChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
public:
    explicit ConfigManager(BackendClient& client, QObject* parent = nullptr);

    bool productHunt() const { return m_productHunt; }
    bool isLoaded() const { return m_isLoaded; }

    // One query; never throws. Every outcome (values applied, reply undecodable, request failed)
    // ends with isLoaded true. Start it from the main thread.
    QCoro::Task<> loadConfig();

Q_SIGNALS:
    void productHuntChanged();
    void isLoadedChanged();

private:
    void setProductHunt(bool value);
    void setLoaded();

    BackendClient& m_client;
    bool m_productHunt = false;
    bool m_isLoaded = false;
};

} // namespace tarrow
