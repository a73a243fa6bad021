/*
 * Stores the typed address and, on either button, copies it into the coordinator before switching
 * the visible page.
 */
#include "ui/auth/AuthEmailViewModel.h"

namespace tarrow {

void AuthEmailViewModel::setEmail(const QString& email)
{
    if (m_email == email) return;
    m_email = email;
    Q_EMIT emailChanged();
}

void AuthEmailViewModel::continueWithEmail()
{
    // Without a coordinator, before QML sets one, the buttons do nothing.
    if (!coordinator()) return;
    coordinator()->setEmail(m_email);
    coordinator()->setCurrentStep(AuthVisualCoordinator::AuthPages::registrationPage);
}

void AuthEmailViewModel::goToLogin()
{
    if (!coordinator()) return;
    coordinator()->setEmail(m_email);
    coordinator()->setCurrentStep(AuthVisualCoordinator::AuthPages::loginPage);
}

} // namespace tarrow
