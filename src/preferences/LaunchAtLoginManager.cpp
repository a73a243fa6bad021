#include "preferences/LaunchAtLoginManager.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/LoginItem.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

LaunchAtLoginManager::LaunchAtLoginManager(UserPreferences& preferences, LoginItem& loginItem,
                                           UserDefaults* record, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_loginItem(loginItem), m_record(record)
{
    if (!m_preferences.preferences().launchAtLogin) return;
    // The user switched the entry off in the desktop's start-up settings, or removed the one this
    // application wrote (GNOME's and KDE's "Remove" delete it): that answer stands and the setting
    // follows it. An entry that was never written (first start, failed registration) is written.
    if (m_loginItem.isSwitchedOff()) {
        tlog(QStringLiteral("Launch at login was switched off in the desktop's settings; keeping it off"));
        storeLater(false);
        return;
    }
    if (removedByUser()) {
        tlog(QStringLiteral("Launch at login was removed in the desktop's settings; keeping it off"));
        m_record->setValue(QString::fromLatin1(registeredKey), false);
        storeLater(false);
        return;
    }
    setLaunchAtLogin(true);
}

bool LaunchAtLoginManager::removedByUser() const
{
    if (!m_record || !m_record->boolValue(QString::fromLatin1(registeredKey))) return false;
    const bool present = m_loginItem.isEnabled() || m_loginItem.isSwitchedOff();
    return !present;
}

void LaunchAtLoginManager::storeLater(bool enabled)
{
    runOnMain(
        [this, enabled] {
            m_preferences.update([enabled](Preferences& p) { p.launchAtLogin = enabled; });
            m_preferences.savePreferences();
        },
        this);
}

void LaunchAtLoginManager::setLaunchAtLogin(bool enabled)
{
    const QString error = enabled ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    if (!error.isEmpty()) {
        tlog((enabled ? QStringLiteral("Failed to register launch at login: ")
                      : QStringLiteral("Failed to unregister launch at login: ")) +
             error);
        return;
    }
    if (m_record) m_record->setValue(QString::fromLatin1(registeredKey), enabled);
    storeLater(enabled);
}

} // namespace tarrow
