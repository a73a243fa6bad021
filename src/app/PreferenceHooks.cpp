/*
 * Makes the remote configuration manager over the shared backend client. It also gives two
 * preference services their toast callbacks, both routed to the application's toast list.
 */
#include "app/PreferenceHooks.h"

#include "app/SharedInstances.h"
#include "app/shell/ToastBridge.h"
#include "overlay/NewGlobalShowToast.h"
#include "preferences/ConfigManager.h"
#include "preferences/OneTimeEventsPreferences.h"
#include "preferences/PermissionManager.h"

#include <QUrl>

namespace tarrow {

ConfigManager& applicationConfigManager()
{
    // Built on first call and kept until exit, so every caller gets the same manager.
    static ConfigManager manager(sharedBackendClient());
    return manager;
}

void connectPreferenceHooks()
{
    shared<OneTimeEventsPreferences>().setInfoToast(
        [](const QString& title, const QString& text, double seconds) {
            applicationToasts().showInfoToast(title, text, seconds);
        });
    // The presenter runs on the main thread already: present at once.
    shared<PermissionManager>().setToastPresenter([](const PermissionToast& toast) {
        // The permission toast always appears as an error. Its button view is loaded from a QML
        // resource, and pressing the button runs the toast's open callback.
        ToastButtonView button;
        button.source = QUrl(QStringLiteral("qrc:/Tarrow/Overlay/NewPermissionToastView.qml"));
        button.action = toast.open;
        applicationToasts().presentToast(toast.title, toast.text, NewBarToastType::error, toast.seconds,
                                         button);
    });
}

} // namespace tarrow
