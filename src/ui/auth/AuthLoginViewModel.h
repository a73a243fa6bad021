#pragma once

#include "ui/auth/AuthPageModel.h"

#include <QCoroTask>

namespace tarrow {

// The log-in page's model, and (an instance of its own) the single sign-on page's.
class AuthLoginViewModel : public AuthPageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // The single sign-on page's first focus: the e-mail field only when it is empty.
    Q_PROPERTY(bool forSingleSignOn MEMBER m_forSingleSignOn)

public:
    explicit AuthLoginViewModel(QObject* parent = nullptr) : AuthPageModel(parent) {}
    explicit AuthLoginViewModel(AuthVisualCoordinator* coordinator, QObject* parent = nullptr)
        : AuthPageModel(parent)
    {
        setCoordinator(coordinator);
    }

    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    void setForSingleSignOn(bool sso) { m_forSingleSignOn = sso; }

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signInWithSSO();
    QCoro::Task<> signInTask();
    QCoro::Task<> signInWithSSOTask();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();

protected:
    void initialize() override;
    int firstFocusDelayMs() const override { return 500; }
    QString firstFocusField() const override;

private:
    QString m_email;
    QString m_password;
    bool m_forSingleSignOn = false;
};

} // namespace tarrow
