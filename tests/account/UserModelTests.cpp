/*
 * Checks how UserModel maps to and from a users-table row in JSON. A complete row is read, written
 * back and read again to an equal value. Optional columns that are absent or null read as empty
 * and are left out of the written JSON. A required column that is missing, null or of the wrong
 * kind, or a column whose value does not decode (a bad UUID or a number in referrer_id), makes
 * fromJson throw DecodeError for the whole record. MinimalUserModel is checked in the same way
 * with its smaller set of required columns.
 */
#include "account/UserModel.h"
#include "models/JsonReader.h"

#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// Holds every column the model reads plus glossary and created_at. referrer_id is written in upper
// case.
Json fullRow()
{
    return Json::parse(R"({
        "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "first_name": "Ada", "last_name": "Lovelace",
        "words_spoken": 1200, "words_per_minute": 140.5, "words_per_minute_array": [120, 150],
        "email": "ada@example.com", "role": "Engineer", "company": "Analytical",
        "total_speaking_time_seconds": 512.25, "total_speaking_sessions": 33, "referral_code": "ADA1",
        "referrer_id": "0B3C2D8E-1111-4222-8333-944455556666", "onboarding_source": "friend",
        "onboarding_use_case": "email", "onboarding_privacy_mode": "on", "is_affiliate": true,
        "personalization": {"tone": "warm", "level": 2},
        "glossary": [], "created_at": "2026-01-01T00:00:00Z"
    })");
}
} // namespace

TEST(UserModel, FullRowReadsAndWritesBackWithoutExtraColumns)
{
    const UserModel u = UserModel::fromJson(fullRow());
    EXPECT_EQ(u.id, QUuid(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    EXPECT_EQ(u.wordsSpoken, 1200);
    EXPECT_EQ(u.wordsPerMinuteArray, (std::vector<qint64>{120, 150}));
    // QUuid compares by value, so the upper-case text in the row equals this lower-case one.
    EXPECT_EQ(u.referrerId, QUuid(QStringLiteral("0b3c2d8e-1111-4222-8333-944455556666")));
    EXPECT_EQ(u.isAffiliate, true);
    ASSERT_TRUE(u.personalization && u.personalization->is<JSONValue::Object>());

    const Json written = u.toJson();
    // glossary is read in the row but does not come back out of toJson.
    EXPECT_FALSE(written.contains("glossary"));
    EXPECT_EQ(UserModel::fromJson(written), u);
}

TEST(UserModel, MissingOptionalColumnsReadAsNoneAndAreNotWritten)
{
    Json row = fullRow();
    for (const char* key :
         {"words_per_minute_array", "email", "role", "company", "referral_code", "referrer_id",
          "onboarding_source", "onboarding_use_case", "onboarding_privacy_mode", "is_affiliate"})
        row.erase(key);
    // A JSON null for personalization reads as empty, just like a missing column.
    row["personalization"] = nullptr;
    const UserModel u = UserModel::fromJson(row);
    EXPECT_FALSE(u.email || u.role || u.company || u.referralCode || u.referrerId || u.isAffiliate ||
                 u.personalization || u.wordsPerMinuteArray);
    const Json written = u.toJson();
    // Seven columns remain: id, first_name, last_name, words_spoken, words_per_minute,
    // total_speaking_time_seconds and total_speaking_sessions. The erased, null and never-written
    // columns are all absent.
    EXPECT_EQ(written.size(), 7u) << written.dump();
}

TEST(UserModel, BrokenRequiredColumnFailsTheWholeRecord)
{
    // nullopt: the column is missing.
    const std::pair<const char*, std::optional<Json>> cases[] = {
        {"total_speaking_sessions", std::nullopt},
        {"first_name", Json(nullptr)},
        {"words_spoken", "many"},
        {"id", "not-a-uuid"},
        {"referrer_id", 5},
    };
    for (const auto& [key, value] : cases) {
        Json row = fullRow();
        if (value)
            row[key] = *value;
        else
            row.erase(key);
        // The key is streamed so that a case that does not throw is named in the failure.
        EXPECT_THROW(UserModel::fromJson(row), DecodeError) << key;
    }
}

TEST(MinimalUserModel, ReadsRequiredAndOptionalFields)
{
    // The unknown "extra" key is ignored. Absent email and is_affiliate read as empty.
    const auto u = MinimalUserModel::fromJson(Json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","first_name":"A","last_name":"B","extra":1})"));
    EXPECT_FALSE(u.email);
    EXPECT_FALSE(u.isAffiliate);
    // A row without last_name fails as a whole.
    EXPECT_THROW(MinimalUserModel::fromJson(
                     Json::parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","first_name":"A"})")),
                 DecodeError);
}
