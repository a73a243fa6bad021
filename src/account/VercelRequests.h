#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace tarrow {

class SessionManager;

// The product web API's calls made with the user's access token.
class VercelRequests
{
public:
    // TARROW_WEB_API_URL, else the product's default; its path ends in "/api/v1".
    static QUrl baseUrl();
    // The base URL with path appended to its path.
    static QUrl url(const QString& path);

    // The reply's message, or nullopt on any failure (logged, never thrown).
    static QCoro::Task<std::optional<QString>> sendEmailInvite(QString email, SessionManager& session);
};

} // namespace tarrow
