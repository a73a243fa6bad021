#include "platform/backend/BackendClient.h"

#include "platform/foundation/Clock.h"

namespace tarrow {

struct BackendClient::Private
{
};

namespace {
BackendError notYet(const QString& path) { return BackendError(path, 0, QStringLiteral("notImplemented"), QStringLiteral("Not implemented")); }
} // namespace

BackendClient::BackendClient(BackendConfig config, std::unique_ptr<SessionStore> store, Clock& clock, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_store(std::move(store)), m_clock(clock), d(std::make_unique<Private>())
{
}
BackendClient::~BackendClient() = default;

QCoro::Task<> BackendClient::initialize() { co_return; }
QCoro::Task<AuthSession> BackendClient::session() { throw BackendError::sessionMissing(QStringLiteral("/auth/v1/session")); co_return {}; }
QCoro::Task<AuthSession> BackendClient::refreshSession(std::optional<QString>) { throw notYet({}); co_return {}; }
QCoro::Task<AuthSession> BackendClient::signInWithPassword(const QString&, const QString&) { throw notYet({}); co_return {}; }
QCoro::Task<> BackendClient::signInWithOtp(const QString&, bool, const Json&) { throw notYet({}); co_return; }
QCoro::Task<AuthSession> BackendClient::verifyOtp(const QString&, const QString&, OtpType) { throw notYet({}); co_return {}; }
QCoro::Task<AuthSession> BackendClient::verifyTokenHash(const QString&, OtpType) { throw notYet({}); co_return {}; }
QCoro::Task<SignUpResult> BackendClient::signUp(const QString&, const QString&, const Json&, const QUrl&) { throw notYet({}); co_return {}; }
QCoro::Task<> BackendClient::resetPasswordForEmail(const QString&, const QUrl&) { throw notYet({}); co_return; }
QCoro::Task<AuthUser> BackendClient::user() { throw notYet({}); co_return {}; }
QCoro::Task<AuthUser> BackendClient::updateUser(const Json&) { throw notYet({}); co_return {}; }
QCoro::Task<> BackendClient::signOut(const QString&) { co_return; }
QCoro::Task<> BackendClient::deleteUser(const QString&) { throw notYet({}); co_return; }
QUrl BackendClient::signInWithOAuthUrl(const QString&, const QUrl&, const QList<QPair<QString, QString>>&, const QString&) { return {}; }
QCoro::Task<AuthSession> BackendClient::exchangeCodeForSession(const QString&, const QString&) { throw notYet({}); co_return {}; }
bool BackendClient::hasPendingOAuth() const { return false; }
BackendQuery BackendClient::from(const QString& table) { return BackendQuery(this, table); }
QCoro::Task<Json> BackendClient::rpc(const QString&, const Json&) { throw notYet({}); co_return {}; }
QCoro::Task<Json> BackendClient::invokeFunction(const QString&, const Json&) { throw notYet({}); co_return {}; }
QCoro::Task<Json> BackendClient::executeQuery(BackendQuery) { throw notYet({}); co_return {}; }

} // namespace tarrow
