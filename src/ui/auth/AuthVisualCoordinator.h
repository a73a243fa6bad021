#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

class QJSEngine;
class QQmlEngine;

namespace tarrow {

class AuthServices;
class Clock;

// The one coordinator of the sign-in flow: which page is shown, the address handed from page to
// page, and the token of the last password-reset link. It is never reset: after a sign-out the
// flow reopens on the page it was on.
class AuthVisualCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AuthPages currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)
    // currentStep by its case name ("loginPage"): QML reaches no enum value that starts in lower case.
    Q_PROPERTY(QString currentPage READ currentPage WRITE setCurrentPage NOTIFY currentStepChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    // null while absent, else the text (possibly empty).
    Q_PROPERTY(QVariant resetPasswordToken READ resetPasswordTokenValue NOTIFY resetPasswordTokenChanged)
    // The addresses of the site's two pages the terms line links to.
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
    // The services are the offline backend: a sign-up is ready at once, no mail and no browser
    // sign-in can come back.
    Q_PROPERTY(bool offline READ offline CONSTANT)
    // Why a provider button did nothing (offline: it needs the hosted service); empty otherwise.
    // Cleared when the page changes or the page's model shows an error; it clears the page's error.
    Q_PROPERTY(QString providerNotice READ providerNotice NOTIFY providerNoticeChanged)

public:
    enum class AuthPages { emailPage, registrationPage, loginPage, forgotPasswordPage, ssoPage };
    Q_ENUM(AuthPages)

    AuthVisualCoordinator(AuthServices& services, Clock& clock, QObject* parent = nullptr);

    // QML's AuthVisualCoordinator is the instance installed on its engine; an engine without one has none.
    static void install(QQmlEngine& engine, AuthVisualCoordinator& instance);
    static AuthVisualCoordinator* create(QQmlEngine* engine, QJSEngine*);

    AuthPages currentStep() const { return m_currentStep; }
    void setCurrentStep(AuthPages step);
    QString currentPage() const;
    // An unknown name changes nothing.
    void setCurrentPage(const QString& page);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    const std::optional<QString>& resetPasswordToken() const { return m_resetPasswordToken; }
    void setResetPasswordToken(std::optional<QString> token);
    QVariant resetPasswordTokenValue() const;

    // Stores the link's token (empty when the link had none); the page stays as it is.
    void handlePasswordResetLink(const QString& token);
    // A reset link is taken only while a reset e-mail asked for in this run has not been used.
    bool isAwaitingPasswordResetLink() const { return m_resetEmailRequested; }
    void noteResetEmailSent() { m_resetEmailRequested = true; }
    void noteResetLinkUsed() { m_resetEmailRequested = false; }

    // An address the service will not sign in before it is confirmed: the registration page opens
    // on its "Verify your email" content for it, with the resend.
    void showEmailConfirmation(const QString& email);
    // The address of showEmailConfirmation(), once: for the registration page that opens for it.
    std::optional<QString> takePendingEmailConfirmation()
    {
        return std::exchange(m_pendingConfirmation, std::nullopt);
    }

    QString termsUrl() const;
    QString privacyUrl() const;
    bool offline() const;
    QString providerNotice() const { return m_providerNotice; }
    // A page's newer error line takes the notice's place.
    void clearProviderNotice();
    // Opens one of the terms line's two pages; any other address is refused.
    Q_INVOKABLE bool openTermsLink(const QString& link);

    // The provider buttons: one browser page per press; the single sign-on button opens its page.
    // Offline each of them only says, in providerNotice, that it needs the hosted service.
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithApple();
    Q_INVOKABLE void showSingleSignOn();

    AuthServices& services() const { return m_services; }
    Clock& clock() const { return m_clock; }

Q_SIGNALS:
    void currentStepChanged();
    void emailChanged();
    void resetPasswordTokenChanged();
    void providerNoticeChanged();

private:
    // Offline: the notice for the provider named and true; else false.
    bool refuseOffline(const QString& provider);

    AuthServices& m_services;
    Clock& m_clock;
    AuthPages m_currentStep = AuthPages::emailPage;
    QString m_email;
    std::optional<QString> m_resetPasswordToken;
    bool m_resetEmailRequested = false;
    std::optional<QString> m_pendingConfirmation;
    QString m_providerNotice;
};

} // namespace tarrow
