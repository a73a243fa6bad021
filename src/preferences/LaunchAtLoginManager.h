#pragma once

#include <QObject>

namespace tarrow {

class LoginItem;
class UserPreferences;

// Starts the application at login. The stored "launchAtLogin" follows only a registration or
// removal the system accepted, so a failed one at start-up is tried again at the next start.
// Main thread only.
class LaunchAtLoginManager : public QObject
{
    Q_OBJECT
public:
    // Registers at once when the settings ask for it, unless the desktop's settings switched the
    // entry off: then the stored setting follows the desktop.
    LaunchAtLoginManager(UserPreferences& preferences, LoginItem& loginItem, QObject* parent = nullptr);

    // Registers (true) or removes (false) the login item; on success the setting is stored in a
    // later main-thread turn. Failures are printed.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

private:
    void storeLater(bool enabled);

    UserPreferences& m_preferences;
    LoginItem& m_loginItem;
};

} // namespace tarrow
