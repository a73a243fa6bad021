/*
 * Implements the AuthServices interface the sign-in page models call, by forwarding each request
 * to the AuthHelpers functions, to the session's backend client, or to the URL opener. Two methods
 * shape results instead of passing them on: signInWithPassword turns the backend's
 * unconfirmed-address refusal into EmailNotConfirmedError, and signOutLocally swallows every
 * failure so it never throws. The session manager and URL opener are held by reference, so they
 * must outlive this object.
 */
#include "ui/auth/AccountAuthServices.h"

#include "account/AuthHelpers.h"
#include "account/SessionManager.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/ProductAddresses.h"
#include "platform/workspace/UrlOpener.h"

namespace tarrow {

AccountAuthServices::AccountAuthServices(SessionManager& session, UrlOpener& browser, bool offline)
    : m_session(session), m_browser(browser), m_offline(offline)
{
}

QCoro::Task<> AccountAuthServices::signInWithPassword(QString email, QString password)
{
    // Set inside the handler and thrown after it, so the caller sees EmailNotConfirmedError
    // instead of the backend's error.
    bool unconfirmed = false;
    try {
        co_await m_session.backend().signInWithPassword(email, password);
    } catch (const BackendError& e) {
        // Any other BackendError code is rethrown as it came; exceptions of other types are not
        // caught here at all.
        if (e.code() != QLatin1String("email_not_confirmed")) throw;
        unconfirmed = true;
    }
    if (unconfirmed) throw EmailNotConfirmedError();
}

QCoro::Task<std::optional<bool>> AccountAuthServices::isEmailConfirmed()
{
    co_return co_await AuthHelpers::isEmailConfirmed(m_session);
}

QCoro::Task<> AccountAuthServices::signOutLocally()
{
    // The catch (...) below takes every failure, which keeps the interface's promise that this
    // method never throws.
    try {
        const QString scope = QStringLiteral("local");
        co_await m_session.backend().signOut(scope);
    } catch (...) {
        // The client forgets the session either way; the server ends it when the token expires.
        tlog(QStringLiteral("[Auth] The server did not confirm the sign-out"));
    }
}

QCoro::Task<std::optional<QString>> AccountAuthServices::checkSSOOrganization(QString email)
{
    co_return co_await AuthHelpers::checkSSOOrganization(m_session, email);
}

QCoro::Task<> AccountAuthServices::signInWithSSO(QString connectionId)
{
    co_await AuthHelpers::signInWithSSO(m_session, m_browser, connectionId);
}

QCoro::Task<> AccountAuthServices::signInWithGoogle()
{
    co_await AuthHelpers::signInWithGoogle(m_session, m_browser);
}

QCoro::Task<> AccountAuthServices::signInWithApple()
{
    co_await AuthHelpers::signInWithApple(m_session, m_browser);
}

QCoro::Task<> AccountAuthServices::signUpWithWebAPI(QString email, QString password, QString firstName,
                                                    QString lastName)
{
    co_await AuthHelpers::signUpWithWebAPI(m_session, email, password, firstName, lastName);
}

QCoro::Task<> AccountAuthServices::sendEmailOTP(QString email)
{
    co_await AuthHelpers::sendEmailOTP(m_session, email);
}

QCoro::Task<> AccountAuthServices::resetPassword(QString email)
{
    co_await AuthHelpers::resetPassword(m_session, email);
}

QCoro::Task<> AccountAuthServices::verifyRecoveryToken(QString tokenHash)
{
    // OtpType::Recovery tells the backend which kind of one-time token the hash belongs to.
    co_await m_session.backend().verifyTokenHash(tokenHash, OtpType::Recovery);
}

QCoro::Task<> AccountAuthServices::updatePassword(QString password)
{
    // The attributes object carries only the password key.
    Json attributes = Json::object();
    attributes["password"] = password;
    co_await m_session.backend().updateUser(std::move(attributes));
}

void AccountAuthServices::showToast(const ToastRequest& toast)
{
    m_session.showToast(toast);
}

QUrl AccountAuthServices::websitePage(const QString& path) const
{
    // Reads the process-wide ProductAddresses::current() and nothing held by this object.
    return ProductAddresses::current().page(path);
}

bool AccountAuthServices::openUrl(const QUrl& url)
{
    // The opener's result is returned as is.
    return m_browser.open(url);
}

} // namespace tarrow
