#include "ui/auth/AuthSessionGate.h"

#include "account/SharedBackendClient.h"
#include "platform/backend/BackendClient.h"

#include <QQmlEngine>

namespace tarrow {

AuthSessionGate::AuthSessionGate(BackendClient& backend, QObject* parent)
    : QObject(parent), m_backend(backend)
{
    connect(&backend, &BackendClient::authStateChanged, this, &AuthSessionGate::update);
    update();
}

AuthSessionGate& AuthSessionGate::shared()
{
    static AuthSessionGate* gate = new AuthSessionGate(sharedBackendClient());
    return *gate;
}

AuthSessionGate* AuthSessionGate::create(QQmlEngine*, QJSEngine*)
{
    AuthSessionGate* gate = &shared();
    QQmlEngine::setObjectOwnership(gate, QQmlEngine::CppOwnership);
    return gate;
}

void AuthSessionGate::update()
{
    const auto session = m_backend.currentSession();
    const bool signedIn = session && session->user.isEmailConfirmed();
    if (signedIn == m_isSignedIn) return;
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged();
}

} // namespace tarrow
