#pragma once

#include "account/ToastFunction.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

namespace tarrow {

class PasswordResetLinkReceiver;

// The program's own links: "tarrow://reset-password?token=..." and
// "tarrow://login-callback?code=...&ref=...". Each is taken only while this process expects it;
// anything else is logged once and dropped.
class URLHandler : public QObject
{
    Q_OBJECT

public:
    struct LoginCallback
    {
        std::optional<QString> code;
        std::optional<QString> referralCode;
        // The OAuth state the backend sends back, when it does.
        std::optional<QString> state;
    };
    // Whether a browser sign-in started in this process is waiting for its return.
    using PendingSignIn = std::function<bool()>;
    // Completes that sign-in; throws on failure.
    using CompleteSignIn = std::function<QCoro::Task<>(LoginCallback)>;

    URLHandler(PendingSignIn pending, CompleteSignIn complete, ToastFunction toast,
               QObject* parent = nullptr);

    // Until the sign-in flow sets one, reset links are dropped.
    void setPasswordResetLinkReceiver(PasswordResetLinkReceiver* receiver) { m_resetReceiver = receiver; }

    enum class Outcome { resetLink, loginCallback, dropped };
    // Runs on the main thread; a login callback continues in the background.
    Outcome handleURL(const QUrl& url);

    // The text of the toast for a failed sign-in completion.
    static QString errorText(const std::exception& error);

Q_SIGNALS:
    // After the login callback's completion ended (either way); for tests and the window.
    void loginCallbackFinished(bool succeeded);

private:
    QCoro::Task<> completeLoginCallback(LoginCallback callback);

    PendingSignIn m_pending;
    CompleteSignIn m_complete;
    ToastFunction m_toast;
    PasswordResetLinkReceiver* m_resetReceiver = nullptr;
};

} // namespace tarrow
