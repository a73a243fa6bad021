/*
 * Backs the registration page: it keeps the typed full name, email and password, derives the
 * password checks from them on each read, and runs sign-up and the verification-mail resend as
 * coroutines. A successful sign-up, or a pending confirmation taken from the coordinator at
 * initialization, switches the page to its confirmation view by setting registeredEmail and
 * showEmailConfirmation together. Each coroutine rejects a start while loading, copies its inputs,
 * awaits the services and checks through a QPointer that the model still exists before changing
 * members. continueToLogIn carries the registered address back to the log-in page.
 */
#include "ui/auth/AuthRegistrationViewModel.h"

#include "account/ErrorText.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/ProductAddresses.h"
#include "ui/auth/AuthServices.h"
#include "ui/auth/PasswordRules.h"

namespace tarrow {

using namespace passwordrules;

void AuthRegistrationViewModel::initialize()
{
    // A non-empty coordinator address is copied into the typed field, so firstFocusField then
    // moves past the email field.
    if (!coordinator()->email().isEmpty()) setLocalEmail(coordinator()->email());
    // Sent here by a log-in the service refused for an unconfirmed address.
    if (auto pending = coordinator()->takePendingEmailConfirmation()) {
        // Both values change together under one signal, since registeredEmail also notifies on
        // showEmailConfirmationChanged.
        m_registeredEmail = *pending;
        m_showEmailConfirmation = true;
        Q_EMIT showEmailConfirmationChanged();
    }
}

void AuthRegistrationViewModel::setFullName(const QString& value)
{
    if (m_fullName == value) return;
    m_fullName = value;
    Q_EMIT fieldsChanged();
}

void AuthRegistrationViewModel::setLocalEmail(const QString& value)
{
    if (m_localEmail == value) return;
    m_localEmail = value;
    Q_EMIT fieldsChanged();
}

void AuthRegistrationViewModel::setPassword(const QString& value)
{
    if (m_password == value) return;
    m_password = value;
    Q_EMIT fieldsChanged();
}

QString AuthRegistrationViewModel::firstName() const
{
    return splitFullName(m_fullName).firstName;
}

QString AuthRegistrationViewModel::lastName() const
{
    return splitFullName(m_fullName).lastName;
}

QString AuthRegistrationViewModel::email() const
{
    // With nothing typed and a coordinator present, the coordinator's address is returned; with
    // nothing typed and no coordinator, the empty string is returned.
    if (!m_localEmail.isEmpty() || !coordinator()) return m_localEmail;
    return coordinator()->email();
}

bool AuthRegistrationViewModel::hasNumberOrSymbol() const
{
    return passwordrules::hasNumberOrSymbol(m_password);
}

bool AuthRegistrationViewModel::containsNameOrEmail() const
{
    const QString address = email();
    // Two case-insensitive checks: first the part emailNamePart takes from the address, skipped
    // when there is no address, then the first name from splitFullName.
    if (!address.isEmpty() && containsIgnoringCase(m_password, emailNamePart(address))) return true;
    return containsIgnoringCase(m_password, firstName());
}

bool AuthRegistrationViewModel::isPasswordLongEnough() const
{
    // Counted with characterCount, not QString length; for example, seven characters give false
    // and eight give true.
    return characterCount(m_password) >= 8;
}

QString AuthRegistrationViewModel::passwordStrength() const
{
    // strength gets the name-or-email check as its second argument, so the rating and the
    // validation in signUpTask use the same test.
    return strength(m_password, containsNameOrEmail());
}

QString AuthRegistrationViewModel::firstFocusField() const
{
    // Reads the typed fields, not email(): a coordinator address copied in by initialize moves
    // focus past the email field to the password.
    if (m_fullName.isEmpty()) return QStringLiteral("fullName");
    return m_localEmail.isEmpty() ? QStringLiteral("email") : QStringLiteral("password");
}

void AuthRegistrationViewModel::signUp()
{
    [[maybe_unused]] auto task = signUpTask();
}

void AuthRegistrationViewModel::resendVerificationEmail()
{
    [[maybe_unused]] auto task = resendVerificationEmailTask();
}

void AuthRegistrationViewModel::continueToLogIn()
{
    if (!coordinator()) return;
    // Without a registered address, the coordinator keeps whatever address it already had.
    if (!m_registeredEmail.isEmpty()) coordinator()->setEmail(m_registeredEmail);
    coordinator()->setCurrentStep(AuthVisualCoordinator::AuthPages::loginPage);
}

QCoro::Task<> AuthRegistrationViewModel::signUpTask()
{
    // A second sign-up while the first runs would fail as a duplicate and report an account that
    // was made as an error.
    if (!coordinator() || isLoading()) co_return;
    // Split once and used both for validation and for the request, so the names sent are the ones
    // checked.
    const NameParts names = splitFullName(m_fullName);
    std::optional<QString> invalid;
    // The checks run in this order and only the first failure is shown; for example, a name with
    // both parts, an address and the password "secret1" stop at the length rule with "Password
    // must be at least 8 characters".
    if (m_fullName.isEmpty())
        invalid = QStringLiteral("Please enter your full name");
    else if (names.firstName.isEmpty() || names.lastName.isEmpty())
        invalid = QStringLiteral("Please enter both first and last name");
    else if (email().isEmpty())
        invalid = QStringLiteral("Please enter your email");
    else if (m_password.isEmpty())
        invalid = QStringLiteral("Please enter a password");
    else if (!isPasswordLongEnough())
        invalid = QStringLiteral("Password must be at least 8 characters");
    else if (containsNameOrEmail())
        invalid = QStringLiteral("Password cannot contain your name or email");
    if (invalid) {
        setError(invalid);
        co_return;
    }
    setLoading(true);
    setError(std::nullopt);
    QPointer<AuthRegistrationViewModel> self(this);
    AuthServices& account = services();
    // Copied before the await so edits during the request do not change what is sent.
    const QString address = email();
    const QString password = m_password;

    bool failed = false;
    try {
        co_await account.signUpWithWebAPI(address, password, names.firstName, names.lastName);
    } catch (...) {
        // Every exception counts the same way; the service's own text is not kept.
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        // The support address comes from ProductAddresses::current() when the message is built.
        setError(QStringLiteral("Database error while signing up! Please try again. If this issue persists, "
                                "please contact ") +
                 ProductAddresses::current().supportEmail);
    } else {
        // Setting both values and emitting once switches the page to its confirmation view, which
        // also shows registeredEmail.
        m_registeredEmail = email();
        m_showEmailConfirmation = true;
        Q_EMIT showEmailConfirmationChanged();
    }
    setLoading(false);
}

QCoro::Task<> AuthRegistrationViewModel::resendVerificationEmailTask()
{
    if (!coordinator() || isLoading()) co_return;
    setLoading(true);
    QPointer<AuthRegistrationViewModel> self(this);
    AuthServices& account = services();
    // Sends to m_registeredEmail, the address the confirmation view shows, not to the typed field.
    const QString address = m_registeredEmail;

    std::optional<QString> failure;
    try {
        co_await account.sendEmailOTP(address);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure) {
        // The failure text is only logged; the user gets the fixed toast message instead.
        tlog(QStringLiteral("Error resending verification email: ") + *failure);
        // The "Verify your email" content has no error line: the toast is what the user sees.
        account.showToast({QStringLiteral("Error resending verification email"),
                           QStringLiteral("Failed to resend verification email. Please try again."),
                           ToastKind::error, 5.0});
    } else {
        account.showToast({QStringLiteral("Verification email resent"),
                           QStringLiteral("Please check your email for the new verification link."),
                           ToastKind::success, 5.0});
    }
    // The toasts go out through the services before this check; only the member updates below need
    // the model alive.
    if (!self) co_return;
    if (failure) setError(QStringLiteral("Failed to resend verification email. Please try again."));
    setLoading(false);
}

} // namespace tarrow
