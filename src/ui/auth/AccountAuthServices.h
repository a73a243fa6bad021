/*
 * Declares the account-backed AuthServices, which keeps only references to the session manager and
 * URL opener plus an offline flag fixed at construction. Each coroutine override returns a QCoro
 * task that the pages await. The offline flag is what isOffline reports, and the log-in model
 * reads it to refuse single sign-on.
 */
#pragma once

#include "ui/auth/AuthServices.h"

namespace tarrow {

class SessionManager;
class UrlOpener;

// The sign-in pages' services over the account helpers, the backend client and the browser.
class AccountAuthServices final : public AuthServices
{
public:
    // offline: the services are the embedded local backend (BackendConfig::offline).
    AccountAuthServices(SessionManager& session, UrlOpener& browser, bool offline);

    QCoro::Task<> signInWithPassword(QString email, QString password) override;
    QCoro::Task<std::optional<bool>> isEmailConfirmed() override;
    QCoro::Task<> signOutLocally() override;
    QCoro::Task<std::optional<QString>> checkSSOOrganization(QString email) override;
    QCoro::Task<> signInWithSSO(QString connectionId) override;
    QCoro::Task<> signInWithGoogle() override;
    QCoro::Task<> signInWithApple() override;
    QCoro::Task<> signUpWithWebAPI(QString email, QString password, QString firstName,
                                   QString lastName) override;
    QCoro::Task<> sendEmailOTP(QString email) override;
    QCoro::Task<> resetPassword(QString email) override;
    QCoro::Task<> verifyRecoveryToken(QString tokenHash) override;
    QCoro::Task<> updatePassword(QString password) override;
    bool isOffline() const override { return m_offline; }
    void showToast(const ToastRequest& toast) override;
    QUrl websitePage(const QString& path) const override;
    bool openUrl(const QUrl& url) override;

private:
    SessionManager& m_session;
    UrlOpener& m_browser;
    // Never changes after construction, so isOffline gives the same answer for the object's whole
    // life.
    bool m_offline;
};

} // namespace tarrow
