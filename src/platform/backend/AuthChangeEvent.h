#pragma once

#include <QString>

namespace tarrow {

// Auth-state events of the backend client, named as the app shell matches them.
enum class AuthChangeEvent {
    InitialSession,   // "INITIAL_SESSION": once, after the stored session was restored (or none)
    SignedIn,         // "SIGNED_IN"
    SignedOut,        // "SIGNED_OUT": sign-out, or a refresh token the server no longer accepts
    TokenRefreshed,   // "TOKEN_REFRESHED"
    UserUpdated,      // "USER_UPDATED"
    PasswordRecovery, // "PASSWORD_RECOVERY": a recovery link was verified (follows SIGNED_IN)
};

QString authChangeEventName(AuthChangeEvent event);

} // namespace tarrow
