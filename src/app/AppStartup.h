#pragma once

namespace tarrow {

// The composition root: creates the shared services in start-up order.
class AppStartup
{
public:
    static void createSharedServices();
};

} // namespace tarrow
