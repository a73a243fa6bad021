/*
 * Keeps the sign-in flow's state for QML: the current page as an enum, also exposed by its case
 * name, plus the address and reset token, each with a change signal. The provider buttons either
 * start a browser sign-in coroutine through AuthServices or, when offline, only set a notice.
 * Changing the page clears that notice. showEmailConfirmation leaves an address that the
 * registration page takes once.
 */
#include "ui/auth/AuthVisualCoordinator.h"

#include "account/ErrorText.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/InstalledSingleton.h"
#include "platform/foundation/Logger.h"
#include "ui/auth/AuthServices.h"

#include <QMetaEnum>
#include <QQmlEngine>

namespace tarrow {

namespace {
// Paths on the website: websitePage turns them into the addresses shown as links and the only ones
// openTermsLink will open.
const QString termsPath = QStringLiteral("/terms-of-service");
const QString privacyPath = QStringLiteral("/privacy-policy");

// A failure leaves the page as it is; only Apple's is printed.
QCoro::Task<> startBrowserSignIn(AuthServices& services, bool apple)
{
    // Everything is caught here: nothing awaits the returned task, so no caller would ever see the
    // failure.
    try {
        if (apple)
            co_await services.signInWithApple();
        else
            co_await services.signInWithGoogle();
    } catch (...) {
        if (apple) tlog(describeException(std::current_exception()));
    }
}
} // namespace

AuthVisualCoordinator::AuthVisualCoordinator(AuthServices& services, Clock& clock, QObject* parent)
    : QObject(parent), m_services(services), m_clock(clock)
{
}

void AuthVisualCoordinator::install(QQmlEngine& engine, AuthVisualCoordinator& instance)
{
    installSingleton(engine, instance);
}

AuthVisualCoordinator* AuthVisualCoordinator::create(QQmlEngine* engine, QJSEngine*)
{
    return installedSingleton<AuthVisualCoordinator>(engine, "AuthVisualCoordinator");
}

void AuthVisualCoordinator::setCurrentStep(AuthPages step)
{
    // Setting the same page emits nothing and leaves the provider notice in place.
    if (m_currentStep == step) return;
    m_currentStep = step;
    // Cleared before the signal, so handlers of currentStepChanged already read an empty notice.
    clearProviderNotice();
    Q_EMIT currentStepChanged();
}

void AuthVisualCoordinator::clearProviderNotice()
{
    if (m_providerNotice.isEmpty()) return;
    m_providerNotice.clear();
    Q_EMIT providerNoticeChanged();
}

QString AuthVisualCoordinator::currentPage() const
{
    // Q_ENUM lets QMetaEnum name the value, e.g. AuthPages::loginPage gives "loginPage".
    return QString::fromLatin1(QMetaEnum::fromType<AuthPages>().valueToKey(int(m_currentStep)));
}

void AuthVisualCoordinator::setCurrentPage(const QString& page)
{
    bool ok = false;
    // keyToValue needs an exact key such as "ssoPage"; a match goes through setCurrentStep, so the
    // notice clears and the signal fires as for currentStep.
    const int value = QMetaEnum::fromType<AuthPages>().keyToValue(page.toLatin1().constData(), &ok);
    if (ok) setCurrentStep(AuthPages(value));
}

void AuthVisualCoordinator::showEmailConfirmation(const QString& email)
{
    // Stored before the page switch, so the address is ready when the registration page takes it.
    m_pendingConfirmation = email;
    setCurrentStep(AuthPages::registrationPage);
}

void AuthVisualCoordinator::setEmail(const QString& email)
{
    if (m_email == email) return;
    m_email = email;
    Q_EMIT emailChanged();
}

void AuthVisualCoordinator::setResetPasswordToken(std::optional<QString> token)
{
    // Absent and an empty string differ, so clearing an empty but present token still emits.
    if (m_resetPasswordToken == token) return;
    m_resetPasswordToken = std::move(token);
    Q_EMIT resetPasswordTokenChanged();
}

QVariant AuthVisualCoordinator::resetPasswordTokenValue() const
{
    // Absent gives a null QVariant; present, even empty, gives the string.
    return m_resetPasswordToken ? QVariant(*m_resetPasswordToken) : QVariant();
}

void AuthVisualCoordinator::handlePasswordResetLink(const QString& token)
{
    // The token opens the account: it never reaches the log.
    tlog(QStringLiteral("Coordinator handling password reset link with token: <redacted>"));
    // The same token a second time emits nothing.
    setResetPasswordToken(token);
}

QString AuthVisualCoordinator::termsUrl() const
{
    // FullyEncoded yields the percent-encoded form of the address.
    return m_services.websitePage(termsPath).toString(QUrl::FullyEncoded);
}

QString AuthVisualCoordinator::privacyUrl() const
{
    return m_services.websitePage(privacyPath).toString(QUrl::FullyEncoded);
}

bool AuthVisualCoordinator::offline() const
{
    return m_services.isOffline();
}

bool AuthVisualCoordinator::refuseOffline(const QString& provider)
{
    // Online the notice is left untouched and the caller goes on with the sign-in.
    if (!m_services.isOffline()) return false;
    // The offline backend has no sign-in page a browser could open, nor one that would come back.
    const QString notice = provider + QStringLiteral(" needs the hosted service: Tarrow is running offline. "
                                                     "Sign up or log in with your e-mail and a password.");
    // Pressing the same button again emits nothing; another provider's button replaces the text.
    if (notice != m_providerNotice) {
        m_providerNotice = notice;
        Q_EMIT providerNoticeChanged();
    }
    return true;
}

void AuthVisualCoordinator::signInWithGoogle()
{
    if (refuseOffline(QStringLiteral("Sign-in with Google"))) return;
    // The task is dropped; the coroutine carries on by itself.
    [[maybe_unused]] auto task = startBrowserSignIn(m_services, false);
}

void AuthVisualCoordinator::signInWithApple()
{
    if (refuseOffline(QStringLiteral("Sign-in with Apple"))) return;
    [[maybe_unused]] auto task = startBrowserSignIn(m_services, true);
}

void AuthVisualCoordinator::showSingleSignOn()
{
    if (refuseOffline(QStringLiteral("Single sign-on"))) return;
    // Through setCurrentStep, so any earlier notice is cleared.
    setCurrentStep(AuthPages::ssoPage);
}

bool AuthVisualCoordinator::openTermsLink(const QString& link)
{
    const QUrl url(link);
    // Only exact equality counts, e.g. the terms address with an added query differs and is
    // refused without opening anything.
    if (url != m_services.websitePage(termsPath) && url != m_services.websitePage(privacyPath)) return false;
    return m_services.openUrl(url);
}

} // namespace tarrow
