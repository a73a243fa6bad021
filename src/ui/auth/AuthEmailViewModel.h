/*
 * Declares the first sign-in page's model, whose single email property is read and written from
 * QML. Its two invokable methods lead either to registration or to log-in. Focus goes to the email
 * field 300 ms after scheduleFirstFocus is called.
 */
#pragma once

#include "ui/auth/AuthPageModel.h"

namespace tarrow {

// The e-mail page: hands the typed address on, unchanged and unchecked.
class AuthEmailViewModel : public AuthPageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)

public:
    explicit AuthEmailViewModel(QObject* parent = nullptr) : AuthPageModel(parent) {}
    explicit AuthEmailViewModel(AuthVisualCoordinator* coordinator, QObject* parent = nullptr)
        : AuthPageModel(parent)
    {
        setCoordinator(coordinator);
    }

    QString email() const { return m_email; }
    void setEmail(const QString& email);

    Q_INVOKABLE void continueWithEmail();
    Q_INVOKABLE void goToLogin();

Q_SIGNALS:
    void emailChanged();

protected:
    int firstFocusDelayMs() const override { return 300; }
    QString firstFocusField() const override { return QStringLiteral("email"); }

private:
    QString m_email;
};

} // namespace tarrow
