#pragma once

class QObject;

namespace tarrow {

class DashboardModels;
class DashboardPages;
class HotkeyRecorderHub;

// The dashboard's view-model factory over the application's shared services (made once).
DashboardModels& applicationDashboardModels(QObject* owner);

// The settings, referrals and style-matching pages' models over the shared services (made once).
DashboardPages& applicationDashboardPages(QObject* owner);

// The one hotkey recorder of the process, shared by onboarding and the settings page (made once).
HotkeyRecorderHub& applicationRecorderHub(QObject* owner);

} // namespace tarrow
