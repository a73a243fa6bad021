/*
 * Drives the log-in page and, with forSingleSignOn set, the single sign-on page. Both coroutines
 * follow one pattern: reject while loading, validate the fields, set loading, copy the fields into
 * locals, await the services, then return if the model was destroyed during the wait (checked
 * through a QPointer) before touching any member. Errors reach the page through setError. An
 * unconfirmed address hands the flow to the coordinator's email confirmation.
 */
#include "ui/auth/AuthLoginViewModel.h"

#include "account/ErrorText.h"
#include "platform/foundation/Logger.h"
#include "ui/auth/AuthServices.h"

namespace tarrow {

void AuthLoginViewModel::initialize()
{
    // An empty coordinator address leaves any already typed email in place.
    if (!coordinator()->email().isEmpty()) setEmail(coordinator()->email());
}

void AuthLoginViewModel::setEmail(const QString& email)
{
    if (m_email == email) return;
    m_email = email;
    Q_EMIT emailChanged();
}

void AuthLoginViewModel::setPassword(const QString& password)
{
    if (m_password == password) return;
    m_password = password;
    Q_EMIT passwordChanged();
}

QString AuthLoginViewModel::firstFocusField() const
{
    // On the sign-on page a filled email gives an empty name, so scheduleFirstFocus focuses
    // nothing; on the log-in page a filled email gives "password".
    if (m_forSingleSignOn) return m_email.isEmpty() ? QStringLiteral("email") : QString();
    return m_email.isEmpty() ? QStringLiteral("email") : QStringLiteral("password");
}

void AuthLoginViewModel::signIn()
{
    // Results reach the page only through the model's properties, not through the returned task.
    [[maybe_unused]] auto task = signInTask();
}

void AuthLoginViewModel::signInWithSSO()
{
    [[maybe_unused]] auto task = signInWithSSOTask();
}

QCoro::Task<> AuthLoginViewModel::signInTask()
{
    // A second start (Return while the first runs) would race the first one's outcome.
    if (!coordinator() || isLoading()) co_return;
    if (m_email.isEmpty()) {
        setError(QStringLiteral("Please enter your email"));
        co_return;
    }
    if (m_password.isEmpty()) {
        setError(QStringLiteral("Please enter your password"));
        co_return;
    }
    setLoading(true);
    setError(std::nullopt);
    QPointer<AuthLoginViewModel> self(this);
    AuthServices& account = services();
    // Copied before the await so edits to the fields while the request runs do not change what is
    // sent.
    const QString email = m_email;
    const QString password = m_password;

    // For any exception other than EmailNotConfirmedError, this holds the text describeException
    // makes of it.
    std::optional<QString> failure;
    bool unconfirmed = false;
    try {
        co_await account.signInWithPassword(email, password);
    } catch (const EmailNotConfirmedError&) {
        unconfirmed = true;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (unconfirmed) {
        // The service signs nobody in before the address is confirmed: the page that says so,
        // with its resend, is the way on.
        if (!self) co_return;
        setError(QStringLiteral(
            "Please verify your email before signing in. Check your inbox for the verification link."));
        setLoading(false);
        // The coordinator is checked again because it is held through a QPointer and may be gone
        // after the await; the typed address is passed along.
        if (coordinator()) coordinator()->showEmailConfirmation(email);
        co_return;
    }
    if (failure) {
        if (!self) co_return;
        setError(failure);
        setLoading(false);
        co_return;
    }

    // Reached only when the password sign-in returned. For example, confirmed == false signs this
    // device out and then shows the verify message, nullopt skips the sign-out and shows "Unable
    // to verify email status", and true sets no error.
    const std::optional<bool> confirmed = co_await account.isEmailConfirmed();
    // An unconfirmed address must not leave a session behind that would count as signed in.
    if (confirmed.has_value() && !*confirmed) co_await account.signOutLocally();
    if (!self) co_return;
    if (!confirmed)
        setError(QStringLiteral("Unable to verify email status"));
    else if (!*confirmed)
        setError(QStringLiteral(
            "Please verify your email before signing in. Check your inbox for the verification link."));
    setLoading(false);
}

QCoro::Task<> AuthLoginViewModel::signInWithSSOTask()
{
    if (!coordinator() || isLoading()) co_return;
    if (m_email.isEmpty()) {
        setError(QStringLiteral("Please enter your email"));
        co_return;
    }
    // Checked before loading is set, so the refusal leaves the page idle with just the error.
    if (services().isOffline()) {
        // No organisation's sign-in page can be reached, nor come back, from the offline backend.
        setError(QStringLiteral("Single sign-on needs the hosted service: Tarrow is running offline. Log in "
                                "with your e-mail and a password."));
        co_return;
    }
    setLoading(true);
    setError(std::nullopt);
    QPointer<AuthLoginViewModel> self(this);
    AuthServices& account = services();
    const QString email = m_email;

    std::optional<QString> connection;
    std::optional<QString> failure;
    try {
        connection = co_await account.checkSSOOrganization(email);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // A check follows each await, since the model can be destroyed while either request runs.
    if (!self) co_return;
    if (failure) {
        setError(failure);
        setLoading(false);
        co_return;
    }
    // An empty id names no connection either.
    if (!connection || connection->isEmpty()) {
        setError(QStringLiteral("This account is not registered with an SSO Organization. Please try again "
                                "with a different email."));
        setLoading(false);
        co_return;
    }
    try {
        // failure is still empty here, because any earlier failure returned above.
        co_await account.signInWithSSO(*connection);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!self) co_return;
    if (failure) setError(failure);
    // A successful sign-on sets no error here and only clears loading.
    setLoading(false);
}

} // namespace tarrow
