#include "preferences/LaunchAtLoginManager.h"

#include "platform/foundation/Logger.h"
#include "platform/foundation/MainThread.h"
#include "platform/system/LoginItem.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

LaunchAtLoginManager::LaunchAtLoginManager(UserPreferences& preferences, LoginItem& loginItem,
                                           QObject* parent)
    : QObject(parent), m_preferences(preferences), m_loginItem(loginItem)
{
    if (!m_preferences.preferences().launchAtLogin) return;
    // The user switched the entry off in the desktop's start-up settings: that answer stands and
    // the setting follows it. An entry that is missing (first start, failed registration) is written.
    if (m_loginItem.isSwitchedOff()) {
        tlog(QStringLiteral("Launch at login was switched off in the desktop's settings; keeping it off"));
        storeLater(false);
        return;
    }
    setLaunchAtLogin(true);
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
    storeLater(enabled);
}

} // namespace tarrow
