#pragma once

class QObject;

namespace tarrow {

class DashboardModels;

// The dashboard's view-model factory over the application's shared services (made once).
DashboardModels& applicationDashboardModels(QObject* owner);

} // namespace tarrow
