#include "platform/backend/BackendClient.h"

#include "platform/backend/internal/ClientPrivate.h"
#include "platform/backend/internal/Pkce.h"
#include "platform/foundation/Clock.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace tarrow {

using backend::HttpCall;
using backend::HttpResult;

namespace {

// A refresh whose answer was lost may already have rotated the token on the server, which takes the
// spent token again only within a short reuse interval (10 s): each refresh request is bounded, and
// one that got no answer is sent again only while the retry still starts well inside it.
constexpr int refreshAttemptTimeoutMs = 3000;
constexpr int refreshRetryWindowMs = 6500;
constexpr int firstRefreshPauseMs = 500;

// One request with "apikey" and the bearer (the anon key when there is none).
HttpCall makeCall(const BackendConfig& config, const char* verb, QUrl url, QString path, const Json& body,
                  const std::optional<QString>& bearer)
{
    HttpCall c;
    c.verb = verb;
    c.url = std::move(url);
    c.path = std::move(path);
    c.timeoutMs = config.requestTimeoutMs;
    c.headers = {{"apikey", config.anonKey.toUtf8()},
                 {"Authorization", "Bearer " + bearer.value_or(config.anonKey).toUtf8()},
                 {"Accept", "application/json"}};
    if (!body.is_null()) {
        c.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        c.body = json::encode(body);
    }
    return c;
}

// The refresh grant's request with its bounded retries; the reply parsed, or the last failure.
QCoro::Task<Json> sendRefreshGrant(QNetworkAccessManager& nam, HttpCall grant)
{
    QPointer<QNetworkAccessManager> alive(&nam);
    grant.timeoutMs = std::min(refreshAttemptTimeoutMs, grant.timeoutMs);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    int pauseMs = firstRefreshPauseMs;
    for (;;) {
        std::optional<BackendError> failure;
        try {
            HttpCall attempt = grant;
            const HttpResult r = co_await backend::send(nam, std::move(attempt));
            if (r.ok()) {
                auto parsed = json::tryDecode(r.body);
                if (!parsed) throw BackendError::decoding(grant.path);
                co_return *parsed;
            }
            failure = backend::mapError(grant.path, r.status, r.body);
        } catch (const BackendError& e) {
            failure = e;
        }
        // Only an answer that may never have come back is sent again: any other reply is the
        // server's word on this token.
        const bool mayBeLost = failure->isTransport() || failure->status() == 502 || failure->status() == 504;
        if (!mayBeLost || sinceFirst.elapsed() + pauseMs > refreshRetryWindowMs) throw *failure;
        QTimer pause;
        pause.setSingleShot(true);
        pause.setTimerType(Qt::PreciseTimer);
        pause.start(pauseMs);
        co_await qCoro(&pause, &QTimer::timeout);
        if (!alive) throw *failure;
        pauseMs *= 2;
    }
}

} // namespace

struct BackendClient::Private
{
    QNetworkAccessManager nam;
    backend::RefreshGate gate;
    std::optional<backend::PendingOAuth> pendingOAuth;
    // Counts session changes, so a refresh can tell that a sign-out or sign-in came meanwhile.
    quint64 sessionEpoch = 0;
};

BackendClient::BackendClient(BackendConfig config, std::unique_ptr<SessionStore> store, Clock& clock,
                             QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_store(std::move(store)), m_clock(clock),
      d(std::make_unique<Private>())
{
}

BackendClient::~BackendClient() = default;

QUrl BackendClient::endpoint(const QString& path, const QString& query) const
{
    QUrl url = m_config.baseUrl;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(query.isEmpty() ? QString() : query, QUrl::StrictMode);
    return url;
}

QCoro::Task<HttpResult> BackendClient::call(const char* verb, QString path, QString query, Json body,
                                            std::optional<QString> bearer,
                                            QList<QPair<QByteArray, QByteArray>> extraHeaders)
{
    HttpCall c = makeCall(m_config, verb, endpoint(path, query), path, body, bearer);
    for (const auto& h : extraHeaders) {
        bool replaced = false;
        for (auto& existing : c.headers)
            if (existing.first.compare(h.first, Qt::CaseInsensitive) == 0)
                existing.second = h.second, replaced = true;
        if (!replaced) c.headers.append(h);
    }
    co_return co_await backend::send(d->nam, std::move(c));
}

QCoro::Task<Json> BackendClient::callJson(const char* verb, QString path, QString query, Json body,
                                          std::optional<QString> bearer)
{
    const HttpResult r = co_await call(verb, path, query, std::move(body), bearer, {});
    if (!r.ok()) throw backend::mapError(path, r.status, r.body);
    if (r.body.trimmed().isEmpty()) co_return Json();
    auto parsed = json::tryDecode(r.body);
    if (!parsed) throw BackendError::decoding(path);
    co_return *parsed;
}

QCoro::Task<std::optional<QString>> BackendClient::bearerToken()
{
    if (!m_session) co_return std::nullopt;
    if (m_session->isExpired(m_clock.now())) {
        try {
            co_await refreshSession();
        } catch (const BackendError& e) {
            if (e.isTransport()) throw;
        }
    }
    if (!m_session) co_return std::nullopt;
    co_return QString(m_session->accessToken); // a copy: QCoro 0.8 moves from an lvalue given to co_return
}

QCoro::Task<> BackendClient::setSession(std::optional<AuthSession> session,
                                        std::optional<AuthChangeEvent> event)
{
    m_session = std::move(session);
    ++d->sessionEpoch;
    QPointer<BackendClient> self(this);
    // The stored form is a named local: GCC 12 destroys temporaries of a co_await's full
    // expression twice.
    if (m_session) {
        QByteArray stored = json::encode(m_session->toStored());
        auto save = m_store->save(std::move(stored));
        co_await std::move(save);
    } else {
        auto clear = m_store->clear();
        co_await std::move(clear);
    }
    if (self && event) Q_EMIT authStateChanged(*event, m_session);
}

AuthSession BackendClient::sessionFromReply(const Json& reply, const QString& path) const
{
    try {
        return AuthSession::fromTokenReply(reply, m_clock.now());
    } catch (const Json::exception&) {
        throw BackendError::decoding(path);
    }
}

QCoro::Task<> BackendClient::initialize()
{
    std::optional<AuthSession> restored;
    if (auto stored = co_await m_store->load()) {
        bool unreadable = false;
        try {
            restored = AuthSession::fromStored(json::decode(*stored));
        } catch (const Json::exception&) {
            unreadable = true;
        }
        if (unreadable) co_await m_store->clear();
    }
    m_session = restored;
    if (m_session && m_session->isExpired(m_clock.now())) {
        try {
            co_await refreshSession(); // emits TOKEN_REFRESHED, or SIGNED_OUT when refused
        } catch (const BackendError&) {
            // Offline: keep the stored session; the next call refreshes it.
        }
    }
    Q_EMIT authStateChanged(AuthChangeEvent::InitialSession, m_session);
}

QCoro::Task<AuthSession> BackendClient::session()
{
    if (!m_session) throw BackendError::sessionMissing(QStringLiteral("/auth/v1/session"));
    if (m_session->isExpired(m_clock.now())) co_return co_await refreshSession();
    co_return AuthSession(*m_session); // a copy, see bearerToken()
}

QCoro::Task<AuthSession> BackendClient::refreshSession(std::optional<QString> refreshToken)
{
    const QString path = QStringLiteral("/auth/v1/token");
    auto& gate = d->gate;
    if (gate.running) {
        const auto shared = gate.running;
        co_await qCoro(&gate, &backend::RefreshGate::finished);
        if (shared->error) std::rethrow_exception(shared->error);
        co_return AuthSession(*shared->result);
    }
    if (!refreshToken && !m_session) throw BackendError::sessionMissing(path);
    const QString token = refreshToken.value_or(m_session ? m_session->refreshToken : QString());
    const auto outcome = std::make_shared<backend::RefreshOutcome>();
    gate.running = outcome;
    const quint64 epoch = d->sessionEpoch;
    bool refused = false;
    try {
        const Json body{{"refresh_token", token}};
        const QUrl url = endpoint(path, QStringLiteral("grant_type=refresh_token"));
        HttpCall grant = makeCall(m_config, "POST", url, path, body, std::nullopt);
        const Json reply = co_await sendRefreshGrant(d->nam, std::move(grant));
        AuthSession fresh = sessionFromReply(reply, path);
        // Signed out (or in anew) while the refresh was on its way: its tokens belong to a session
        // that is over and must not bring it back.
        if (d->sessionEpoch != epoch) {
            if (!m_session) throw BackendError::sessionMissing(path);
            fresh = *m_session;
        } else {
            co_await setSession(fresh, AuthChangeEvent::TokenRefreshed);
        }
        outcome->result = fresh;
    } catch (const BackendError& e) {
        outcome->error = std::current_exception();
        refused = e.isGrantRefused();
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // A refresh token the server refuses will never work again: forget the session, unless another
    // one took its place meanwhile. Anything else (429, 5xx, no reply) keeps it for a later try.
    if (refused && !refreshToken && m_session && d->sessionEpoch == epoch) {
        m_signOutRefused = !m_signingOut;
        co_await setSession(std::nullopt, AuthChangeEvent::SignedOut);
    }
    gate.running.reset();
    Q_EMIT gate.finished();
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return AuthSession(*outcome->result);
}

QCoro::Task<AuthSession> BackendClient::signInWithPassword(const QString& email, const QString& password)
{
    const QString path = QStringLiteral("/auth/v1/token");
    Json body{{"email", email}, {"password", password}};
    const Json reply =
        co_await callJson("POST", path, QStringLiteral("grant_type=password"), std::move(body), std::nullopt);
    AuthSession s = sessionFromReply(reply, path);
    co_await setSession(s, AuthChangeEvent::SignedIn);
    co_return s;
}

QUrl BackendClient::signInWithOAuthUrl(const QString& provider, const QUrl& redirectTo,
                                       const QList<QPair<QString, QString>>& extraQuery,
                                       const QString& scopes)
{
    backend::PendingOAuth attempt{backend::makeCodeVerifier(), backend::makeState()};
    QUrl redirect = redirectTo;
    QUrlQuery redirectQuery(redirect);
    redirectQuery.removeAllQueryItems(QStringLiteral("state"));
    redirectQuery.addQueryItem(QStringLiteral("state"), attempt.state);
    redirect.setQuery(redirectQuery);

    QUrlQuery q;
    q.addQueryItem(QStringLiteral("provider"), provider);
    q.addQueryItem(QStringLiteral("redirect_to"),
                   QString::fromLatin1(QUrl::toPercentEncoding(redirect.toString(QUrl::FullyEncoded))));
    if (!scopes.isEmpty())
        q.addQueryItem(QStringLiteral("scopes"), QString::fromLatin1(QUrl::toPercentEncoding(scopes)));
    q.addQueryItem(QStringLiteral("code_challenge"), backend::codeChallengeS256(attempt.verifier));
    q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    for (const auto& [k, v] : extraQuery)
        q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(k)),
                       QString::fromLatin1(QUrl::toPercentEncoding(v)));
    d->pendingOAuth = attempt;
    return endpoint(QStringLiteral("/auth/v1/authorize"), q.toString(QUrl::FullyEncoded));
}

bool BackendClient::lastSignOutWasRefusal() const
{
    return m_signOutRefused;
}

bool BackendClient::hasPendingOAuth() const
{
    return d->pendingOAuth.has_value();
}

QCoro::Task<AuthSession> BackendClient::exchangeCodeForSession(const QString& code, const QString& state)
{
    const QString path = QStringLiteral("/auth/v1/token");
    static const QRegularExpression wellFormed(QStringLiteral("^[A-Za-z0-9._~-]{8,512}$"));
    auto attempt = std::exchange(d->pendingOAuth, std::nullopt);
    if (!attempt)
        throw BackendError(path, 0, QStringLiteral("pkceMissing"),
                           QStringLiteral("No sign-in is in progress."));
    // Exactly the attempt's state: a callback without one (or with another) was not started here.
    if (state.isEmpty() || state != attempt->state)
        throw BackendError(path, 0, QStringLiteral("stateMismatch"),
                           QStringLiteral("The sign-in response does not match this attempt."));
    if (!wellFormed.match(code).hasMatch())
        throw BackendError(path, 0, QStringLiteral("invalidCode"),
                           QStringLiteral("The sign-in code is invalid."));
    Json body{{"auth_code", code}, {"code_verifier", attempt->verifier}};
    const Json reply =
        co_await callJson("POST", path, QStringLiteral("grant_type=pkce"), std::move(body), std::nullopt);
    AuthSession s = sessionFromReply(reply, path);
    co_await setSession(s, AuthChangeEvent::SignedIn);
    co_return s;
}

} // namespace tarrow
