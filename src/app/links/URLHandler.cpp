/*
 * Routes the program's own links. handleURL() checks the scheme, then dispatches by host, either
 * to the password-reset receiver or to an asynchronous sign-in completion, and drops anything
 * unexpected. queryValue() pulls parameters out of the raw query, and logs show only describe()'s
 * scheme and host. The completion coroutine awaits the injected CompleteSignIn and maps a thrown
 * exception through errorText() to a toast. It then emits loginCallbackFinished, unless the
 * handler was destroyed while it waited.
 */
#include "app/links/URLHandler.h"

#include "account/AuthError.h"
#include "app/links/PasswordResetLinkReceiver.h"
#include "platform/foundation/Logger.h"

namespace tarrow {

namespace {

const QString scheme = QStringLiteral("tarrow");
const QString resetHost = QStringLiteral("reset-password");
const QString loginHost = QStringLiteral("login-callback");

// A later item of the same name wins; an item without a value ("a&b=1") removes an earlier one.
std::optional<QString> queryValue(const QUrl& url, const QString& name)
{
    std::optional<QString> value;
    // Read fully encoded, so an encoded '&' or '=' inside a value cannot split an item; each part
    // is decoded separately: "token=a%26b" gives "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        // With no '=', the whole item is the key. Decoding only undoes percent escapes, so a '+'
        // stays a '+'.
        const QString key = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8());
        if (key != name) continue;
        // "token=1&token=2" gives "2", "token=1&token" gives none, and "token=" gives an empty
        // string.
        if (eq < 0)
            value.reset();
        else
            value = QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return value;
}

// What may be printed of a link: scheme and host, never its path or query (codes, tokens).
QString describe(const QUrl& url)
{
    // The cuts at 32 and 64 characters keep a hostile link from bloating the log.
    return url.scheme().left(32) + QStringLiteral("://") + url.host().left(64);
}

} // namespace

URLHandler::URLHandler(PendingSignIn pending, CompleteSignIn complete, ToastFunction toast, QObject* parent)
    : QObject(parent), m_pending(std::move(pending)), m_complete(std::move(complete)),
      m_toast(std::move(toast))
{
}

URLHandler::Outcome URLHandler::handleURL(const QUrl& url)
{
    tlog(QStringLiteral("Received URL: ") + describe(url));
    // The scheme must equal "tarrow" exactly, as QUrl reports it.
    if (!url.isValid() || url.scheme() != scheme) {
        tlog(QStringLiteral("[Links] Ignored a link that is not ours"));
        return Outcome::dropped;
    }
    if (url.host() == resetHost) {
        // Both a receiver and its awaiting state are required; before
        // setPasswordResetLinkReceiver() every reset link is dropped.
        if (!m_resetReceiver || !m_resetReceiver->isAwaitingPasswordResetLink()) {
            tlog(QStringLiteral("[Links] Ignored a reset link no reset was requested for"));
            return Outcome::dropped;
        }
        m_resetReceiver->handlePasswordResetLink(
            queryValue(url, QStringLiteral("token")).value_or(QString()));
        return Outcome::resetLink;
    }
    if (url.host() == loginHost) {
        // An unset callback counts the same as no sign-in waiting.
        if (!m_pending || !m_pending()) {
            tlog(QStringLiteral("[Links] Ignored a sign-in return no sign-in is waiting for"));
            return Outcome::dropped;
        }
        // The query key "ref" fills referralCode. A missing key stays empty, not an empty string,
        // so the completion can tell the two apart.
        LoginCallback callback{queryValue(url, QStringLiteral("code")),
                               queryValue(url, QStringLiteral("ref")),
                               queryValue(url, QStringLiteral("state"))};
        // The task is not awaited: handleURL() returns its outcome at once, and the coroutine
        // reports later through loginCallbackFinished.
        [[maybe_unused]] auto task = completeLoginCallback(std::move(callback));
        return Outcome::loginCallback;
    }
    tlog(QStringLiteral("[Links] Ignored a link of unknown kind"));
    return Outcome::dropped;
}

QString URLHandler::errorText(const std::exception& error)
{
    // Only an AuthError gets one of these fixed texts. Any other exception, or a case without a
    // text here, falls through to its description below.
    if (const auto* auth = dynamic_cast<const AuthError*>(&error)) {
        switch (auth->errorCase()) {
        case AuthError::Case::signUpFailed:
            return QStringLiteral("Failed to create your account. Please try again.");
        case AuthError::Case::signInFailed:
            return QStringLiteral("Failed to sign in. Please check your credentials and try again.");
        case AuthError::Case::signOutFailed:
            return QStringLiteral("Failed to sign out. Please try again.");
        case AuthError::Case::userNotFound:
            return QStringLiteral("User account not found.");
        case AuthError::Case::invalidCodeReceived:
            return QStringLiteral("Invalid code received. Please restart the sign-in process.");
        }
    }
    const auto* described = dynamic_cast<const Error*>(&error);
    // The Error's localized description if it is one, otherwise the exception's what() read as
    // UTF-8.
    const QString description =
        described ? described->localizedDescription() : QString::fromUtf8(error.what());
    // Matched as a substring of the description, so this backend message becomes a friendlier text
    // wherever it appears.
    if (description.contains(QStringLiteral("both auth code and code verifier should be non-empty")))
        return QStringLiteral("Invalid link. Please restart the login process if necessary.");
    return description;
}

QCoro::Task<> URLHandler::completeLoginCallback(LoginCallback callback)
{
    // The handler may be destroyed during the await; the guard detects that afterwards.
    QPointer<URLHandler> self(this);
    QString failure;
    bool failed = false;
    try {
        co_await m_complete(std::move(callback));
    } catch (const std::exception& error) {
        failed = true;
        failure = errorText(error);
    }
    // Once the handler is gone, neither a toast nor the signal follows.
    if (!self) co_return;
    // A failure is only shown when a toast function was given; the signal is emitted either way.
    if (failed && m_toast)
        m_toast(ToastRequest{QStringLiteral("Authentication Error"), failure, ToastKind::error, 5.0});
    Q_EMIT loginCallbackFinished(!failed);
}

} // namespace tarrow
