#pragma once

#include "account/ToastFunction.h"

#include <QCoroTask>
#include <QUuid>

namespace tarrow {

// What the root view needs of the account layer, the stores and the dictation services; the app
// wires the real ones, tests a recording fake.
class AppViewServices
{
public:
    virtual ~AppViewServices() = default;

    virtual bool sessionStarted() const = 0;
    virtual void startSession(const QUuid& userId) = 0;
    virtual QCoro::Task<> endSession() = 0;
    // Whether the "users" row of userId exists. Throws when the backend could not be asked (a
    // transport failure, an unreadable reply: that says nothing about the row) or refused the
    // session's token (a BackendError with status 401).
    virtual QCoro::Task<bool> userRowExists(QUuid userId) = 0;
    // Trades the session's refresh token for a new one. Throws BackendError; after a refusal (the
    // auth service's invalid_grant family) the session is already forgotten and SIGNED_OUT sent.
    virtual QCoro::Task<> refreshSession() = 0;
    // Never throws.
    virtual QCoro::Task<> loadConfig() = 0;
    // Brings the dictation services into being in their order; called at most once per process.
    virtual void startDictationServices() = 0;
    // Throws on failure.
    virtual QCoro::Task<> signOut(QString scope) = 0;
    virtual void showToast(const ToastRequest& toast) = 0;
    virtual QString supportEmail() const = 0;
};

} // namespace tarrow
