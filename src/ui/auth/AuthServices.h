#pragma once

#include "account/ToastFunction.h"
#include "platform/foundation/Errors.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace tarrow {

// The service refused a password sign-in because the address is not confirmed yet.
class EmailNotConfirmedError : public Error
{
public:
    EmailNotConfirmedError() : Error(QStringLiteral("Email not confirmed")) {}
};

// What the sign-in pages ask of the account services, so their models can be tested with a fake.
// Every coroutine runs on the main thread and throws the service's error (an Error with the
// user-facing text) unless stated otherwise.
class AuthServices
{
public:
    virtual ~AuthServices() = default;

    // Password grant; the session becomes the client's current one. An unconfirmed address throws
    // EmailNotConfirmedError.
    virtual QCoro::Task<> signInWithPassword(QString email, QString password) = 0;
    // Whether the signed-in user's address is confirmed; nullopt when no answer. Never throws.
    virtual QCoro::Task<std::optional<bool>> isEmailConfirmed() = 0;
    // Forgets this device's session (and ends it on the server when it can). Never throws.
    virtual QCoro::Task<> signOutLocally() = 0;
    virtual QCoro::Task<std::optional<QString>> checkSSOOrganization(QString email) = 0;
    virtual QCoro::Task<> signInWithSSO(QString connectionId) = 0;
    virtual QCoro::Task<> signInWithGoogle() = 0;
    virtual QCoro::Task<> signInWithApple() = 0;
    virtual QCoro::Task<> signUpWithWebAPI(QString email, QString password, QString firstName,
                                           QString lastName) = 0;
    virtual QCoro::Task<> sendEmailOTP(QString email) = 0;
    virtual QCoro::Task<> resetPassword(QString email) = 0;
    // Verifies a recovery token hash; the account is signed in afterwards.
    virtual QCoro::Task<> verifyRecoveryToken(QString tokenHash) = 0;
    virtual QCoro::Task<> updatePassword(QString password) = 0;

    // The services are the application's own offline backend: no mail reaches anyone (a sign-up is
    // ready at once) and no browser sign-in can come back.
    virtual bool isOffline() const = 0;

    // Queued to the main thread.
    virtual void showToast(const ToastRequest& toast) = 0;
    // The web site's page at path (terms and privacy links).
    virtual QUrl websitePage(const QString& path) const = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace tarrow
