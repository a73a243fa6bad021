#pragma once

#include "platform/foundation/Errors.h"
#include "ui/auth/AuthServices.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace tarrow::test {

// A recording stand-in for the account services: every call is logged as "name(args)"; a call
// named in `failures` throws that text; while `hold` is set, calls wait for release().
class FakeAuthServices : public QObject, public AuthServices
{
    Q_OBJECT
public:
    QStringList calls;
    QMap<QString, QString> failures; // call name -> error text
    std::optional<bool> emailConfirmed = true;
    std::optional<QString> connectionId = QStringLiteral("conn_123");
    bool hold = false;
    std::vector<ToastRequest> toasts;
    QList<QUrl> opened;
    int pending = 0;

    Q_INVOKABLE void release() { Q_EMIT released(); }
    Q_INVOKABLE void setHold(bool on) { hold = on; }
    Q_INVOKABLE void fail(const QString& call, const QString& text) { failures[call] = text; }
    Q_INVOKABLE QStringList callList() const { return calls; }
    Q_INVOKABLE int toastCount() const { return int(toasts.size()); }
    Q_INVOKABLE QString lastToast() const
    {
        return toasts.empty() ? QString() : toasts.back().title + QStringLiteral(" / ") + toasts.back().description;
    }

    QCoro::Task<> signInWithPassword(QString email, QString password) override
    {
        co_await step(QStringLiteral("signInWithPassword"), {email, password});
    }
    QCoro::Task<std::optional<bool>> isEmailConfirmed() override
    {
        co_await step(QStringLiteral("isEmailConfirmed"), {});
        co_return emailConfirmed;
    }
    QCoro::Task<> signOutLocally() override { co_await step(QStringLiteral("signOutLocally"), {}, false); }
    QCoro::Task<std::optional<QString>> checkSSOOrganization(QString email) override
    {
        co_await step(QStringLiteral("checkSSOOrganization"), {email});
        co_return connectionId;
    }
    QCoro::Task<> signInWithSSO(QString id) override { co_await step(QStringLiteral("signInWithSSO"), {id}); }
    QCoro::Task<> signInWithGoogle() override { co_await step(QStringLiteral("signInWithGoogle"), {}); }
    QCoro::Task<> signInWithApple() override { co_await step(QStringLiteral("signInWithApple"), {}); }
    QCoro::Task<> signUpWithWebAPI(QString email, QString password, QString first, QString last) override
    {
        co_await step(QStringLiteral("signUpWithWebAPI"), {email, password, first, last});
    }
    QCoro::Task<> sendEmailOTP(QString email) override { co_await step(QStringLiteral("sendEmailOTP"), {email}); }
    QCoro::Task<> resetPassword(QString email) override { co_await step(QStringLiteral("resetPassword"), {email}); }
    QCoro::Task<> verifyRecoveryToken(QString hash) override
    {
        co_await step(QStringLiteral("verifyRecoveryToken"), {hash});
    }
    QCoro::Task<> updatePassword(QString password) override
    {
        co_await step(QStringLiteral("updatePassword"), {password});
    }
    void showToast(const ToastRequest& toast) override { toasts.push_back(toast); }
    QUrl websitePage(const QString& path) const override { return QUrl(QStringLiteral("https://site.test") + path); }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> step(QString name, QStringList args, bool holdable = true)
    {
        calls << name + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
        if (hold && holdable) {
            ++pending;
            co_await qCoro(this, &FakeAuthServices::released);
            --pending;
        }
        if (failures.contains(name)) throw Error(failures.value(name));
    }
};

} // namespace tarrow::test
