#pragma once

#include <QObject>

namespace tarrow {

class LoginItem;
class UserDefaults;
class UserPreferences;

// Starts the application at login. The stored "launchAtLogin" follows only a registration or
// removal the system accepted, so a failed one at start-up is tried again at the next start.
// Main thread only.
class LaunchAtLoginManager : public QObject
{
    Q_OBJECT
public:
    // The record of whether this application's own entry is in place ("launchAtLoginRegistered").
    static constexpr const char* registeredKey = "launchAtLoginRegistered";

    // Registers at once when the settings ask for it, unless the user took the entry away in the
    // desktop's start-up settings (switched it off, or removed the entry this application had
    // written, as `record` remembers): then the stored setting follows the desktop and nothing is
    // written. Without a record a missing entry is always written.
    LaunchAtLoginManager(UserPreferences& preferences, LoginItem& loginItem, UserDefaults* record = nullptr,
                         QObject* parent = nullptr);

    // Registers (true) or removes (false) the login item; on success the setting is stored in a
    // later main-thread turn. Failures are printed.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

private:
    void storeLater(bool enabled);
    bool removedByUser() const;

    UserPreferences& m_preferences;
    LoginItem& m_loginItem;
    UserDefaults* m_record;
};

} // namespace tarrow
