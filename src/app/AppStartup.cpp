#include "app/AppStartup.h"

#include "preferences/AppFileManager.h"
#include "preferences/UserPreferences.h"

namespace tarrow {

void AppStartup::createSharedServices()
{
    // The folder layout first: every store and recorder takes its location from it.
    AppFileManager::shared();
    // The settings are read by nearly everything that follows; load them before the first window.
    UserPreferences::shared();
}

} // namespace tarrow
