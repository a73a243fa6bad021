/*
 * Drives the reset page through its steps with three coroutines, each ignored while another
 * request is loading. Sending or resending the e-mail records an outstanding reset on the
 * coordinator. Setting the new password verifies the coordinator's token, updates the password,
 * then marks the link used and clears the token. Each coroutine copies its inputs and holds
 * QPointers to the model and coordinator, since either may be destroyed while it waits.
 */
#include "ui/auth/ForgotPasswordViewModel.h"

#include "account/ErrorText.h"
#include "platform/foundation/Logger.h"
#include "ui/auth/AuthServices.h"
#include "ui/auth/PasswordRules.h"

#include <QRegularExpression>

namespace tarrow {

using namespace passwordrules;

void ForgotPasswordViewModel::initialize()
{
    // Prefills from the address typed on an earlier page; an empty address there leaves this field
    // as it is.
    if (!coordinator()->email().isEmpty()) m_email = coordinator()->email();
    // The connection ends with this model, so a token arriving after the page closes moves no
    // step.
    connect(coordinator(), &AuthVisualCoordinator::resetPasswordTokenChanged, this,
            &ForgotPasswordViewModel::resetTokenChanged);
}

void ForgotPasswordViewModel::resetTokenChanged()
{
    const bool present = coordinator()->resetPasswordToken().has_value();
    // Tokens open the account: only whether one came is logged.
    tlog(QStringLiteral("Change detected in resetPasswordToken: ") +
         (present ? QStringLiteral("<redacted>") : QStringLiteral("none")));
    // Clearing the token, as a successful reset does, leaves the step as it is.
    if (!present) return;
    tlog(QStringLiteral("ForgotPasswordView detected token change: <redacted>"));
    // Step 3 is the new-password form.
    setCurrentStep(3);
}

void ForgotPasswordViewModel::setEmail(const QString& value)
{
    if (m_email == value) return;
    m_email = value;
    Q_EMIT fieldsChanged();
}

void ForgotPasswordViewModel::setCurrentStep(int step)
{
    if (m_currentStep == step) return;
    m_currentStep = step;
    Q_EMIT currentStepChanged();
}

void ForgotPasswordViewModel::setNewPasswordText(const QString& value)
{
    if (m_newPassword == value) return;
    m_newPassword = value;
    Q_EMIT fieldsChanged();
}

void ForgotPasswordViewModel::setConfirmPassword(const QString& value)
{
    if (m_confirmPassword == value) return;
    m_confirmPassword = value;
    Q_EMIT fieldsChanged();
}

void ForgotPasswordViewModel::setPasswordVisible(bool visible)
{
    if (m_isPasswordVisible == visible) return;
    m_isPasswordVisible = visible;
    Q_EMIT isPasswordVisibleChanged();
}

bool ForgotPasswordViewModel::isValidEmail() const
{
    // Anchored on the whole text: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
    return pattern.match(m_email).hasMatch();
}

bool ForgotPasswordViewModel::hasNumberOrSymbol() const
{
    return passwordrules::hasNumberOrSymbol(m_newPassword);
}

bool ForgotPasswordViewModel::containsEmail() const
{
    // Without an address there is no name part to look for.
    if (m_email.isEmpty()) return false;
    return containsIgnoringCase(m_newPassword, emailNamePart(m_email));
}

bool ForgotPasswordViewModel::isPasswordLongEnough() const
{
    // Counts graphemes: a letter with a combining accent counts once.
    return characterCount(m_newPassword) >= 8;
}

QString ForgotPasswordViewModel::passwordStrength() const
{
    // The e-mail test turns an otherwise strong password into "Medium".
    return strength(m_newPassword, containsEmail());
}

QString ForgotPasswordViewModel::firstFocusField() const
{
    // Step 2 has no field to focus, so it gets the empty name.
    if (m_stepWhenShown == 1) return QStringLiteral("email");
    if (m_stepWhenShown == 3) return QStringLiteral("newPassword");
    return {};
}

void ForgotPasswordViewModel::sendResetLink()
{
    // The task is dropped; the coroutine runs to its end on its own.
    [[maybe_unused]] auto task = sendResetLinkTask();
}

void ForgotPasswordViewModel::resendResetLink()
{
    [[maybe_unused]] auto task = resendResetLinkTask();
}

void ForgotPasswordViewModel::setNewPassword()
{
    [[maybe_unused]] auto task = setNewPasswordTask();
}

QCoro::Task<> ForgotPasswordViewModel::sendResetLinkTask()
{
    // A press while a request is outstanding does nothing.
    if (!coordinator() || isLoading()) co_return;
    if (m_email.isEmpty()) {
        setError(QStringLiteral("Please enter your email"));
        co_return;
    }
    if (!isValidEmail()) {
        setError(QStringLiteral("Please enter a valid email address"));
        co_return;
    }
    // Set before the await, so the isLoading guard holds while it waits.
    setLoading(true);
    setError(std::nullopt);
    QPointer<ForgotPasswordViewModel> self(this);
    QPointer<AuthVisualCoordinator> flow(coordinator());
    AuthServices& account = services();
    // Copied before the await: the model may be destroyed or the field edited meanwhile.
    const QString address = m_email;

    std::optional<QString> failure;
    try {
        co_await account.resetPassword(address);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Recorded on the coordinator even when the page has closed, so a link that arrives later is
    // still taken.
    if (!failure && flow) flow->noteResetEmailSent();
    // The model is gone: its members must not be touched.
    if (!self) co_return;
    if (failure)
        setError(failure);
    else
        setCurrentStep(2);
    setLoading(false);
}

QCoro::Task<> ForgotPasswordViewModel::resendResetLinkTask()
{
    if (!coordinator() || isLoading()) co_return;
    setLoading(true);
    setError(std::nullopt);
    QPointer<ForgotPasswordViewModel> self(this);
    QPointer<AuthVisualCoordinator> flow(coordinator());
    AuthServices& account = services();
    const QString address = m_email;

    std::optional<QString> failure;
    try {
        co_await account.resetPassword(address);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // The toasts go through the services and are shown before the model is checked.
    if (failure) {
        // Step 2 has no error line: the toast is what the user sees.
        account.showToast({QStringLiteral("Error resending link"), *failure, ToastKind::error, 5.0});
    } else {
        if (flow) flow->noteResetEmailSent();
        account.showToast({QStringLiteral("Link sent!"),
                           QStringLiteral("Please check your email for the reset link."), ToastKind::success,
                           5.0});
    }
    if (!self) co_return;
    if (failure) setError(failure);
    setLoading(false);
}

QCoro::Task<> ForgotPasswordViewModel::setNewPasswordTask()
{
    if (!coordinator() || isLoading()) co_return;
    if (m_newPassword.isEmpty()) {
        setError(QStringLiteral("Please enter a new password"));
        co_return;
    }
    if (!isPasswordLongEnough()) {
        setError(QStringLiteral("Password must be at least 8 characters"));
        co_return;
    }
    // Compared in NFC, so an "é" typed as one code point matches "e" followed by a combining
    // accent.
    if (m_newPassword.normalized(QString::NormalizationForm_C) !=
        m_confirmPassword.normalized(QString::NormalizationForm_C)) {
        setError(QStringLiteral("Passwords do not match"));
        co_return;
    }
    setLoading(true);
    setError(std::nullopt);
    const std::optional<QString> token = coordinator()->resetPasswordToken();
    // Loading was already set, so it has to be undone here as well.
    if (!token) {
        setError(QStringLiteral("Invalid reset token"));
        setLoading(false);
        co_return;
    }
    QPointer<ForgotPasswordViewModel> self(this);
    QPointer<AuthVisualCoordinator> flow(coordinator());
    AuthServices& account = services();
    const QString password = m_newPassword;

    std::optional<QString> failure;
    // Tells a rejected token, where nothing changed, from a failed update after the token was
    // spent.
    bool verified = false;
    try {
        co_await account.verifyRecoveryToken(*token);
        verified = true;
        co_await account.updatePassword(password);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (failure) {
        tlog(QStringLiteral("Error setting new password: ") + *failure);
        const QString message = QStringLiteral("Failed to set new password. ") + *failure;
        if (verified) {
            // The token is spent and the account is signed in with its old password: leave no such
            // session behind; the user asks for a new link.
            co_await account.signOutLocally();
            account.showToast({QStringLiteral("Password not changed"), message, ToastKind::error, 5.0});
        }
        if (!self) co_return;
        setError(message);
        setLoading(false);
        co_return;
    }
    // Done on the coordinator even after the page closed; the token's removal emits a change that
    // resetTokenChanged ignores.
    if (flow) {
        flow->noteResetLinkUsed();
        flow->setResetPasswordToken(std::nullopt);
    }
    if (!self) co_return;
    setLoading(false);
}

} // namespace tarrow
