#pragma once

#include "ui/auth/AuthPageModel.h"

#include <QCoroTask>

namespace tarrow {

// The password-reset page's three steps: ask for the reset e-mail (1), resend it (2), set the new
// password with the link's token (3). While the model lives (its page is shown), a token arriving
// at the coordinator moves it to step 3.
class ForgotPasswordViewModel : public AuthPageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(int currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPasswordText NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    // true: both password fields show their text.
    Q_PROPERTY(bool isPasswordVisible READ isPasswordVisible WRITE setPasswordVisible NOTIFY
                   isPasswordVisibleChanged)
    Q_PROPERTY(bool isValidEmail READ isValidEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordStrength READ passwordStrength NOTIFY fieldsChanged)
    Q_PROPERTY(bool containsEmail READ containsEmail NOTIFY fieldsChanged)
    Q_PROPERTY(bool isPasswordLongEnough READ isPasswordLongEnough NOTIFY fieldsChanged)

public:
    explicit ForgotPasswordViewModel(QObject* parent = nullptr) : AuthPageModel(parent) {}
    explicit ForgotPasswordViewModel(AuthVisualCoordinator* coordinator, QObject* parent = nullptr)
        : AuthPageModel(parent)
    {
        setCoordinator(coordinator);
    }

    QString email() const { return m_email; }
    void setEmail(const QString& value);
    int currentStep() const { return m_currentStep; }
    void setCurrentStep(int step);
    QString newPassword() const { return m_newPassword; }
    void setNewPasswordText(const QString& value);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& value);
    bool isPasswordVisible() const { return m_isPasswordVisible; }
    void setPasswordVisible(bool visible);

    bool isValidEmail() const;
    QString passwordStrength() const;
    bool hasNumberOrSymbol() const;
    bool containsEmail() const;
    bool isPasswordLongEnough() const;

    Q_INVOKABLE void sendResetLink();
    Q_INVOKABLE void resendResetLink();
    Q_INVOKABLE void setNewPassword();
    QCoro::Task<> sendResetLinkTask();
    QCoro::Task<> resendResetLinkTask();
    QCoro::Task<> setNewPasswordTask();

Q_SIGNALS:
    void fieldsChanged();
    void currentStepChanged();
    void isPasswordVisibleChanged();

protected:
    void initialize() override;
    int firstFocusDelayMs() const override { return 100; }
    QString firstFocusField() const override;

private:
    void resetTokenChanged();

    QString m_email;
    int m_currentStep = 1;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_isPasswordVisible = false;
    // Read when the page appears: moving between steps later does not move the focus.
    int m_stepWhenShown = 1;
};

} // namespace tarrow
