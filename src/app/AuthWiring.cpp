/*
 * Passes password-reset links from the application's link handler to the sign-in coordinator. A
 * small adapter forwards both the "is a reset link expected" query and the token.
 * connectSignInFlow registers the adapter as the handler's receiver.
 */
#include "app/AuthWiring.h"

#include "app/LinkWiring.h"
#include "app/SharedInstances.h"
#include "app/links/PasswordResetLinkReceiver.h"
#include "app/links/URLHandler.h"
#include "ui/auth/AuthVisualCoordinator.h"

namespace tarrow {

namespace {

class CoordinatorResetReceiver final : public PasswordResetLinkReceiver
{
public:
    explicit CoordinatorResetReceiver(AuthVisualCoordinator& coordinator) : m_coordinator(coordinator) {}
    bool isAwaitingPasswordResetLink() const override { return m_coordinator.isAwaitingPasswordResetLink(); }
    void handlePasswordResetLink(const QString& token) override
    {
        m_coordinator.handlePasswordResetLink(token);
    }

private:
    AuthVisualCoordinator& m_coordinator;
};

} // namespace

void connectSignInFlow()
{
    // This static is made on the first call, so the pointer handed to the handler at the next line
    // stays valid for the process; a later call registers the same adapter again.
    static CoordinatorResetReceiver receiver(shared<AuthVisualCoordinator>());
    applicationURLHandler().setPasswordResetLinkReceiver(&receiver);
}

} // namespace tarrow
