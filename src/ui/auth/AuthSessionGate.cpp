/*
 * Exposes to QML, as an installed singleton, whether the backend holds a session whose user has a
 * confirmed address. It recomputes this on every authStateChanged and emits isSignedInChanged only
 * when the answer flips.
 */
#include "ui/auth/AuthSessionGate.h"

#include "platform/backend/BackendClient.h"
#include "platform/foundation/InstalledSingleton.h"

#include <QQmlEngine>

namespace tarrow {

AuthSessionGate::AuthSessionGate(BackendClient& backend, QObject* parent)
    : QObject(parent), m_backend(backend)
{
    connect(&backend, &BackendClient::authStateChanged, this, &AuthSessionGate::update);
    // Run once here so the flag matches the session that already exists before any signal arrives.
    update();
}

void AuthSessionGate::install(QQmlEngine& engine, AuthSessionGate& instance)
{
    installSingleton(engine, instance);
}

AuthSessionGate* AuthSessionGate::create(QQmlEngine* engine, QJSEngine*)
{
    return installedSingleton<AuthSessionGate>(engine, "AuthSessionGate");
}

void AuthSessionGate::update()
{
    const auto session = m_backend.currentSession();
    // A session with an unconfirmed address counts as signed out.
    const bool signedIn = session && session->user.isEmailConfirmed();
    if (signedIn == m_isSignedIn) return;
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged();
}

} // namespace tarrow
