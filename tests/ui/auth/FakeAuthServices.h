/*
 * Implements the account services for the tests by recording every call and scripting its outcome.
 * Each service coroutine goes through step(), which logs the call and, while hold is set, suspends
 * until the released signal. After that it throws the scripted Error if the call's name is in
 * failures, then returns emailConfirmed or connectionId where the call has a result. Tests change
 * the public fields directly, or from QML through the invokable wrappers. To keep calls waiting,
 * set hold, start them, clear hold, then call release().
 */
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
    // An entry stays until it is removed, so every later call of that name throws the same text.
    QMap<QString, QString> failures; // call name -> error text
    std::optional<bool> emailConfirmed = true;
    std::optional<QString> connectionId = QStringLiteral("conn_123");
    // Read when a call starts: a call made after clearing it does not wait, even before release().
    bool hold = false;
    // Only isOffline() reads this; the service calls themselves still record and run when it is
    // set.
    bool offline = false;
    std::vector<ToastRequest> toasts;
    QList<QUrl> opened;
    // The number of calls suspended in step() right now.
    int pending = 0;

    // Every suspended call waits on the same signal, so one release resumes them all.
    Q_INVOKABLE void release() { Q_EMIT released(); }
    Q_INVOKABLE void setHold(bool on) { hold = on; }
    Q_INVOKABLE void setOffline(bool on) { offline = on; }
    Q_INVOKABLE void fail(const QString& call, const QString& text) { failures[call] = text; }
    Q_INVOKABLE QStringList callList() const { return calls; }
    Q_INVOKABLE int toastCount() const { return int(toasts.size()); }
    Q_INVOKABLE QString lastToast() const
    {
        return toasts.empty() ? QString()
                              : toasts.back().title + QStringLiteral(" / ") + toasts.back().description;
    }

    QCoro::Task<> signInWithPassword(QString email, QString password) override
    {
        const QString call = QStringLiteral("signInWithPassword");
        const QStringList args{email, password};
        co_await step(call, args);
    }
    QCoro::Task<std::optional<bool>> isEmailConfirmed() override
    {
        const QString call = QStringLiteral("isEmailConfirmed");
        const QStringList args{};
        co_await step(call, args);
        // Read after the step resumes, so a change made during a hold is seen.
        co_return emailConfirmed;
    }
    QCoro::Task<> signOutLocally() override
    {
        const QString call = QStringLiteral("signOutLocally");
        const QStringList args{};
        // Passes holdable as false, so signing out never waits, even while hold is set.
        co_await step(call, args, false);
    }
    QCoro::Task<std::optional<QString>> checkSSOOrganization(QString email) override
    {
        const QString call = QStringLiteral("checkSSOOrganization");
        const QStringList args{email};
        co_await step(call, args);
        co_return connectionId;
    }
    QCoro::Task<> signInWithSSO(QString id) override
    {
        const QString call = QStringLiteral("signInWithSSO");
        const QStringList args{id};
        co_await step(call, args);
    }
    QCoro::Task<> signInWithGoogle() override
    {
        const QString call = QStringLiteral("signInWithGoogle");
        const QStringList args{};
        co_await step(call, args);
    }
    QCoro::Task<> signInWithApple() override
    {
        const QString call = QStringLiteral("signInWithApple");
        const QStringList args{};
        co_await step(call, args);
    }
    QCoro::Task<> signUpWithWebAPI(QString email, QString password, QString first, QString last) override
    {
        const QString call = QStringLiteral("signUpWithWebAPI");
        const QStringList args{email, password, first, last};
        co_await step(call, args);
    }
    QCoro::Task<> sendEmailOTP(QString email) override
    {
        const QString call = QStringLiteral("sendEmailOTP");
        const QStringList args{email};
        co_await step(call, args);
    }
    QCoro::Task<> resetPassword(QString email) override
    {
        const QString call = QStringLiteral("resetPassword");
        const QStringList args{email};
        co_await step(call, args);
    }
    QCoro::Task<> verifyRecoveryToken(QString hash) override
    {
        const QString call = QStringLiteral("verifyRecoveryToken");
        const QStringList args{hash};
        co_await step(call, args);
    }
    QCoro::Task<> updatePassword(QString password) override
    {
        const QString call = QStringLiteral("updatePassword");
        const QStringList args{password};
        co_await step(call, args);
    }
    bool isOffline() const override { return offline; }
    void showToast(const ToastRequest& toast) override { toasts.push_back(toast); }
    QUrl websitePage(const QString& path) const override
    {
        // The path is appended to the fixed prefix as given, with no separator added.
        return QUrl(QStringLiteral("https://site.test") + path);
    }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        // Every URL is recorded and reported as opened.
        return true;
    }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> step(QString name, QStringList args, bool holdable = true)
    {
        // The call is recorded before any wait or failure, so held calls and failing calls both
        // appear in the list.
        calls << name + QLatin1Char('(') + args.join(QLatin1Char('|')) + QLatin1Char(')');
        if (hold && holdable) {
            ++pending;
            co_await qCoro(this, &FakeAuthServices::released);
            --pending;
        }
        // Failures are looked up only after the wait, so a change to failures during a hold
        // affects the held call.
        if (failures.contains(name)) throw Error(failures.value(name));
    }
};

} // namespace tarrow::test
