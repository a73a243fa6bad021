/*
 * Provides the shared alert controller, the sign-in gate and the sign-in visual coordinator, each
 * built once on first use. The coordinator's AccountAuthServices bundles the session manager, the
 * URL opener and the config's offline flag. It is its own static, initialized on the line before,
 * so it exists by the time the coordinator is constructed with it.
 */
#include "app/SharedInstances.h"

#include "account/SessionManager.h"
#include "overlay/AlertController.h"
#include "platform/backend/BackendConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/workspace/UrlOpener.h"
#include "ui/auth/AccountAuthServices.h"
#include "ui/auth/AuthSessionGate.h"
#include "ui/auth/AuthVisualCoordinator.h"

#include <QCoreApplication>

namespace tarrow {

template <> AlertController& shared<AlertController>()
{
    // Parented to the application object when one exists; if instance() is still null, it has no
    // parent.
    static AlertController* instance =
        new AlertController(shared<Clock>(), NotificationCenter::shared(), QCoreApplication::instance());
    return *instance;
}

template <> AuthSessionGate& shared<AuthSessionGate>()
{
    // Uses the same backend client as the session manager.
    static AuthSessionGate* gate = new AuthSessionGate(sharedBackendClient());
    return *gate;
}

template <> AuthVisualCoordinator& shared<AuthVisualCoordinator>()
{
    static AccountAuthServices services(shared<SessionManager>(), shared<UrlOpener>(),
                                        sharedServiceConfig().offline);
    static AuthVisualCoordinator* coordinator = new AuthVisualCoordinator(services, shared<Clock>());
    return *coordinator;
}

} // namespace tarrow
