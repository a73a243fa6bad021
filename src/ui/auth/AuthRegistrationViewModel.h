#pragma once

#include "ui/auth/AuthPageModel.h"

#include <QCoroTask>

namespace tarrow {

// The registration page: full name, e-mail and password under the strength rule, then
// "Verify your email" with a resend; offline, where no mail goes out and the account is confirmed
// at once, "Your account is ready" with the way on to the log-in page.
class AuthRegistrationViewModel : public AuthPageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY fieldsChanged)
    Q_PROPERTY(QString localEmail READ localEmail WRITE setLocalEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(bool showEmailConfirmation READ showEmailConfirmation NOTIFY showEmailConfirmationChanged)
    Q_PROPERTY(QString registeredEmail READ registeredEmail NOTIFY showEmailConfirmationChanged)
    Q_PROPERTY(QString passwordStrength READ passwordStrength NOTIFY fieldsChanged)
    Q_PROPERTY(bool containsNameOrEmail READ containsNameOrEmail NOTIFY fieldsChanged)
    Q_PROPERTY(bool isPasswordLongEnough READ isPasswordLongEnough NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email NOTIFY fieldsChanged)

public:
    explicit AuthRegistrationViewModel(QObject* parent = nullptr) : AuthPageModel(parent) {}
    explicit AuthRegistrationViewModel(AuthVisualCoordinator* coordinator, QObject* parent = nullptr)
        : AuthPageModel(parent)
    {
        setCoordinator(coordinator);
    }

    QString fullName() const { return m_fullName; }
    void setFullName(const QString& value);
    QString localEmail() const { return m_localEmail; }
    void setLocalEmail(const QString& value);
    QString password() const { return m_password; }
    void setPassword(const QString& value);
    bool showEmailConfirmation() const { return m_showEmailConfirmation; }
    QString registeredEmail() const { return m_registeredEmail; }

    QString firstName() const;
    QString lastName() const;
    // The typed address, else the one the coordinator handed on.
    QString email() const;
    QString passwordStrength() const;
    bool hasNumberOrSymbol() const;
    bool containsNameOrEmail() const;
    bool isPasswordLongEnough() const;

    Q_INVOKABLE void signUp();
    Q_INVOKABLE void resendVerificationEmail();
    // The log-in page, with the address just registered filled in.
    Q_INVOKABLE void continueToLogIn();
    QCoro::Task<> signUpTask();
    QCoro::Task<> resendVerificationEmailTask();

Q_SIGNALS:
    void fieldsChanged();
    void showEmailConfirmationChanged();

protected:
    void initialize() override;
    int firstFocusDelayMs() const override { return 500; }
    QString firstFocusField() const override;

private:
    QString m_fullName;
    QString m_localEmail;
    QString m_password;
    bool m_showEmailConfirmation = false;
    QString m_registeredEmail;
};

} // namespace tarrow
