/*
 * Converts the assistant middleware's and the web API's request and reply bodies between these
 * structs and JSON, reading fields through JsonReader.
 */
#include "account/RequestBodies.h"

#include "models/JsonReader.h"

namespace tarrow {

Json CloudflareOpenAIRequestBody::toJson() const
{
    Json j = Json::object();
    j["transcript"] = transcript;
    j["windowContext"] = windowContext;
    j["ocrText"] = ocrText;
    j["sessionContext"] = sessionContext;
    // Only an absent selectedText drops the key; an empty string that is present is still sent.
    if (selectedText) j["selectedText"] = *selectedText;
    return j;
}

CloudflareOpenAIRequestBody CloudflareOpenAIRequestBody::fromJson(const Json& object)
{
    JsonReader r(object);
    // The braces fill members in declaration order, so the reads must stay in the struct's field
    // order: transcript, windowContext, ocrText, sessionContext, selectedText.
    return {r.required<QString>("transcript"), r.required<QString>("windowContext"),
            r.required<QString>("ocrText"), r.required<QString>("sessionContext"),
            r.optional<QString>("selectedText")};
}

Json VercelSignupRequest::toJson() const
{
    Json j = Json::object();
    j["user_id"] = userID;
    j["email"] = email;
    j["first_name"] = firstName;
    j["last_name"] = lastName;
    j["referrer_code"] = referrerCode;
    j["signup_platform"] = signupPlatform;
    return j;
}

VercelStandardResponse VercelStandardResponse::fromJson(const Json& object)
{
    return {JsonReader(object).required<QString>("message")};
}

CloudflareStandardResponse CloudflareStandardResponse::fromJson(const Json& object)
{
    return {JsonReader(object).required<QString>("result")};
}

} // namespace tarrow
