#include "app/AppStartup.h"

namespace tarrow {

void AppStartup::createSharedServices()
{
    // Filled in as the services land; each is created once, here, in start-up order.
}

} // namespace tarrow
