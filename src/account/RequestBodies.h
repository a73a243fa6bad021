#pragma once

#include "platform/foundation/Json.h"

#include <QString>
#include <optional>

namespace tarrow {

// The assistant request's body ("/llm/autopilot"); "selectedText" only when there is one.
struct CloudflareOpenAIRequestBody
{
    QString transcript;
    QString windowContext;
    QString ocrText;
    QString sessionContext;
    std::optional<QString> selectedText;

    Json toJson() const;
    static CloudflareOpenAIRequestBody fromJson(const Json& object);
};

// The sign-up registration's body ("/auth/signup").
struct VercelSignupRequest
{
    QString userID;
    QString email;
    QString firstName;
    QString lastName;
    QString referrerCode;
    QString signupPlatform;

    Json toJson() const;
};

// The referral invitation's body ("/referrals/send-email-invite").
struct VercelEmailInviteRequestBody
{
    QString email;

    Json toJson() const { return Json{{"email", email}}; }
};

// The web API's reply envelope.
struct VercelStandardResponse
{
    QString message;
    static VercelStandardResponse fromJson(const Json& object);
};

// The middleware's reply envelope.
struct CloudflareStandardResponse
{
    QString result;
    static CloudflareStandardResponse fromJson(const Json& object);
};

} // namespace tarrow
