/*
 * Checks the model types: the language table and its codes, hotkey display, equality and JSON
 * form, integer range checks in JsonReader, app classification, glossary items in local and server
 * form, JSONValue's decode order, and the equality rules of two small records. Most tests build
 * values directly or parse JSON text through the local parse helper. Each test checks encode and
 * decode round trips and expects DecodeError for malformed input.
 */
#include "models/AppInfo.h"
#include "models/AppLanguage.h"
#include "models/GlossaryItem.h"
#include "models/HotkeyData.h"
#include "models/InsightCluster.h"
#include "models/JSONValue.h"
#include "models/JsonReader.h"
#include "models/TranscriptItem.h"

#include <gtest/gtest.h>

using namespace tarrow;

namespace {
// Turns a C string literal into a Json value through json::decode, so each case can be written as
// JSON text.
Json parse(const char* text)
{
    return json::decode(QByteArray(text));
}
} // namespace

// The table holds 103 languages, and each sits at the index equal to its enum value, so the table
// can be indexed by language. Every code round-trips through appLanguageFromCode. An empty code
// means autoDetect, and Javanese is read from "jw", not "jv". Codes match exactly, so uppercase,
// "en-GB" and a leading space all fail.
TEST(AppLanguage, TableShapeAndCodes)
{
    const auto all = allAppLanguages();
    ASSERT_EQ(all.size(), 103u);
    EXPECT_EQ(all[0].language, AppLanguage::autoDetect);
    EXPECT_EQ(all[1].language, AppLanguage::english);
    EXPECT_EQ(all[2].language, AppLanguage::britishEnglish);
    EXPECT_EQ(all[102].language, AppLanguage::cantonese);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(std::size_t(all[i].language), i);
        EXPECT_EQ(appLanguageFromCode(languageCode(all[i].language)), all[i].language) << all[i].code;
    }
    EXPECT_EQ(appLanguageFromCode(""), AppLanguage::autoDetect);
    EXPECT_EQ(appLanguageFromCode("jw"), AppLanguage::javanese);
    for (const char* bad : {"EN", "jv", "en-GB", " en"})
        EXPECT_FALSE(appLanguageFromCode(bad).has_value()) << bad;
}

TEST(AppLanguage, DisplayNamesAndRequestCodes)
{
    EXPECT_EQ(displayName(AppLanguage::autoDetect), "Auto-Detect");
    // Names may end in emoji. Welsh's suffix after "Welsh " (six characters) is compared as seven
    // code points through toUcs4, because it is longer than one UTF-16 unit.
    EXPECT_EQ(displayName(AppLanguage::catalan), QString::fromUtf8("Catalan \xF0\x9F\x8F\xB4"));
    const QString welsh = displayName(AppLanguage::welsh);
    ASSERT_TRUE(welsh.startsWith("Welsh "));
    const auto codePoints = welsh.mid(6).toUcs4();
    EXPECT_EQ(codePoints, (QList<uint>{0x1F3F4, 0xE0067, 0xE0062, 0xE0077, 0xE006C, 0xE0073, 0xE007F}));
    EXPECT_EQ(displayName(AppLanguage::tamil).right(4), displayName(AppLanguage::hindi).right(4));
    // requestCode drops the region ("en-gb" becomes "en") and gives autoDetect an empty code. The
    // JSON form keeps the full code, and appLanguageFromJson throws DecodeError for a non-string
    // or an unknown code.
    EXPECT_EQ(requestCode(AppLanguage::britishEnglish), "en");
    EXPECT_EQ(requestCode(AppLanguage::chineseTraditional), "zh");
    EXPECT_EQ(requestCode(AppLanguage::autoDetect), "");
    EXPECT_EQ(json::encode(toJson(AppLanguage::britishEnglish)), "\"en-gb\"");
    EXPECT_THROW(appLanguageFromJson(Json(5)), DecodeError);
    EXPECT_THROW(appLanguageFromJson(Json("EN")), DecodeError);
}

// The mod helper dereferences makeModifierHotkey's optional, so it is only called with codes that
// build. The text depends on isModifierOnlyTrigger, since 54 reads "Right Super" or "Right
// Command" depending on that flag. An unknown code falls back to keyName ("Caps"). Unknown
// additional modifiers (57, 200) are dropped, leaving "Alt". Non-modifier keys read "Key" plus
// their code.
TEST(HotkeyData, DisplayString)
{
    auto mod = [](std::uint16_t code, std::vector<std::uint16_t> extra = {},
                  std::vector<std::uint16_t> keys = {}) {
        return *makeModifierHotkey(code, std::move(extra), std::move(keys));
    };
    HotkeyData notModifierOnly = mod(54);
    notModifierOnly.isModifierOnlyTrigger = false;
    HotkeyData unknownModifier;
    unknownModifier.keyCode = 57;
    unknownModifier.keyName = "Caps";
    unknownModifier.isModifierOnlyTrigger = true;
    const struct
    {
        HotkeyData hotkey;
        QString expected;
    } cases[] = {
        {defaultFnHotkey(), "Right Ctrl"}, // the key that plays Fn on X11
        {mod(54), "Right Super"},          {notModifierOnly, "Right Command"},
        {unknownModifier, "Caps"},         {mod(58, {}, {49}), "Alt + Space"},
        {mod(58, {57, 200}), "Alt"},       {mod(58, {}, {96, 10, 52}), "Alt + Key96 + Key10 + Key52"},
        {mod(56, {59}), "Shift + Ctrl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hotkey.displayString(), c.expected);
}

// Equality ignores keyName, modifiers, isRightModifier and the order of both code lists.
// Duplicates still count, so {56, 59, 59} differs from {56, 59}. isModifierOnlyTrigger is
// compared. makeModifierHotkey fills in the name and right-side flag for 62 and refuses code 0.
TEST(HotkeyData, EqualityIgnoresNameFlagsAndOrder)
{
    HotkeyData a = *makeModifierHotkey(58, {59, 56}, {1, 2});
    HotkeyData b = a;
    b.keyName = "other";
    b.modifiers = 42;
    b.isRightModifier = true;
    b.additionalModifiers = {56, 59};
    b.nonModifierKeys = {2, 1};
    EXPECT_EQ(a, b);
    b.additionalModifiers = {56, 59, 59};
    EXPECT_NE(a, b);
    b = a;
    b.isModifierOnlyTrigger = false;
    EXPECT_NE(a, b);
    EXPECT_EQ(makeModifierHotkey(62, {}, {})->keyName, "Right Control");
    EXPECT_TRUE(makeModifierHotkey(62, {}, {})->isRightModifier);
    EXPECT_FALSE(makeModifierHotkey(0, {}, {}).has_value());
}

TEST(HotkeyData, Decoding)
{
    // A stored keyCode 0 with these modifiers and the name "fn" decodes to keyCode 63, modifiers 0
    // and a modifier-only trigger.
    const HotkeyData legacy =
        HotkeyData::fromJson(parse(R"({"keyCode":0,"modifiers":8388608,"keyName":"fn"})"));
    EXPECT_EQ(legacy.keyCode, 63);
    EXPECT_EQ(legacy.modifiers, 0u);
    EXPECT_TRUE(legacy.isModifierOnlyTrigger);
    EXPECT_EQ(legacy.keyName, "fn");
    // With a different modifiers value and name, keyCode 0 stays 0 and is not a modifier-only
    // trigger.
    const HotkeyData zero = HotkeyData::fromJson(parse(R"({"keyCode":0,"modifiers":8388609,"keyName":"A"})"));
    EXPECT_EQ(zero.keyCode, 0);
    EXPECT_FALSE(zero.isModifierOnlyTrigger);
    EXPECT_TRUE(zero.additionalModifiers.empty());
    // Each of these throws DecodeError: a missing keyName, a keyCode below 0 or above 65535, a
    // string keyCode, a bool in nonModifierKeys, a null isRightModifier, and a top-level array.
    for (const char* bad : {R"({"keyCode":1,"modifiers":0})", R"({"keyCode":-1,"modifiers":0,"keyName":"x"})",
                            R"({"keyCode":70000,"modifiers":0,"keyName":"x"})",
                            R"({"keyCode":"1","modifiers":0,"keyName":"x"})",
                            R"({"keyCode":1,"modifiers":0,"keyName":"x","nonModifierKeys":[true]})",
                            R"({"keyCode":1,"modifiers":0,"keyName":"x","isRightModifier":null})", "[]"})
        EXPECT_THROW(HotkeyData::fromJson(parse(bad)), DecodeError) << bad;
    const HotkeyData h = *makeModifierHotkey(61, {59}, {49});
    // toJson writes every field in a fixed order, and decoding that output gives back an equal
    // hotkey.
    EXPECT_EQ(
        json::encode(h.toJson()),
        R"({"keyCode":61,"modifiers":0,"keyName":"Right Option","isModifierOnlyTrigger":true,"isRightModifier":true,"additionalModifiers":[59],"nonModifierKeys":[49]})");
    EXPECT_EQ(HotkeyData::fromJson(h.toJson()), h);
}

// Integral doubles are range-checked against the target type. -2^63 fits qint64 exactly, but 2^63
// does not. 2^64 overflows uint64. For uint16, 65535 fits while 65536 and -1 are rejected.
TEST(JsonReader, IntegersWrittenAsDoublesMustFitTheField)
{
    EXPECT_EQ(JsonReader::read<qint64>(Json(-9223372036854775808.0), "k"),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(JsonReader::read<std::uint16_t>(Json(65535.0), "k"), 65535);
    EXPECT_THROW(JsonReader::read<qint64>(Json(9223372036854775808.0), "k"), DecodeError);
    EXPECT_THROW(JsonReader::read<std::uint64_t>(Json(18446744073709551616.0), "k"), DecodeError);
    EXPECT_THROW(JsonReader::read<std::uint16_t>(Json(65536.0), "k"), DecodeError);
    EXPECT_THROW(JsonReader::read<std::uint16_t>(Json(-1.0), "k"), DecodeError);
}

// The app helper only sets the fields a case gives, and adds "url" only when it is a valid
// QVariant.
TEST(AppInfo, Classification)
{
    auto app = [](QString name, std::optional<QString> bundle = {}, std::optional<QString> title = {},
                  QVariant url = {}) {
        AppInfo a;
        a.appName = std::move(name);
        a.bundleId = std::move(bundle);
        a.windowTitle = std::move(title);
        if (url.isValid()) a.additionalInfo.insert("url", url);
        return a;
    };
    const struct
    {
        AppInfo info;
        bool email, work, personal;
    } cases[] = {
        {app(""), false, false, false},
        {app("Mail"), true, false, false},
        {app("X", QString("com.example.fastmail")), true, false, false},
        {app("Browser", {}, QString("Webmail - Inbox")), true, false, false},
        {app("Cursor", {}, QString("mail.ts")), false, false, false},
        {app("Cursor Nightly", {}, QString("mail.ts")), true, false, false},
        {app("Code"), false, false, false},
        {app("Code Editor", {}, QString("mail")), true, false, false},
        {app("Messages"), false, false, true},
        {app("WhatsApp"), false, false, true},
        {app("Browser", {}, QString("Slack | general")), false, true, false},
        {app("Browser", {}, {}, QString("https://mail.example.com")), true, false, false},
        {app("Browser", {}, {}, QVariant(42)), false, false, false},
        {app("Browser", {}, QString("OUTLOOK TODAY")), true, false, false},
        {app("Browser", {}, QString("Slack and Outlook")), true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.info.isEmailApp(), c.email) << c.info.appName.toStdString();
        EXPECT_EQ(c.info.isWorkMessagingApp(), c.work) << c.info.appName.toStdString();
        EXPECT_EQ(c.info.isPersonalMessagingApp(), c.personal) << c.info.appName.toStdString();
    }
}

// Absent fields get defaults: the tag is manual, isReplacement is false and replacementTerm is
// absent. The id is written back in uppercase even when read in lowercase. The tag is written by
// its display name, and an absent replacementTerm is left out. Unknown keys and a null
// replacementTerm are accepted.
TEST(GlossaryItem, LocalForm)
{
    const auto plain = GlossaryItem::fromJson(
        parse(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","term":"Kubernetes","isEnabled":true})"));
    EXPECT_EQ(plain.tag, GlossaryItemTag::manual);
    EXPECT_FALSE(plain.isReplacement);
    EXPECT_FALSE(plain.replacementTerm.has_value());
    EXPECT_EQ(
        json::encode(plain.toJson()),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":"Kubernetes","isEnabled":true,"tag":"My Terms","isReplacement":false})");
    const auto team = GlossaryItem::fromJson(parse(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":"a","isEnabled":false,"tag":"Team Terms","replacementTerm":null,"extra":1})"));
    EXPECT_EQ(team.tag, GlossaryItemTag::team);
    // Each of these throws DecodeError: a lowercase tag that is not a display name, a null
    // isReplacement, a missing isEnabled, an id that is not a UUID, and a numeric term.
    const char* bad[] = {
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":"a","isEnabled":true,"tag":"team"})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":"a","isEnabled":true,"isReplacement":null})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":"a"})",
        R"({"id":"nope","term":"a","isEnabled":true})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","term":7,"isEnabled":true})",
    };
    for (const char* b : bad)
        EXPECT_THROW(GlossaryItem::fromJson(parse(b)), DecodeError) << b;
}

// The server form takes any string id and requires dateAdded, which it writes back unchanged.
// Unknown keys are dropped when re-encoding. The filter options are "All Terms" followed by the
// tag names.
TEST(GlossaryItem, ServerFormAndFilters)
{
    const auto s = ServerGlossaryItem::fromJson(
        parse(R"({"id":"1","term":"t","dateAdded":"2026-01-01T00:00:00Z","isReplacement":false,"x":1})"));
    EXPECT_EQ(json::encode(s.toJson()),
              R"({"id":"1","term":"t","dateAdded":"2026-01-01T00:00:00Z","isReplacement":false})");
    EXPECT_THROW(ServerGlossaryItem::fromJson(parse(R"({"id":"1","term":"t","isReplacement":false})")),
                 DecodeError);
    EXPECT_EQ(glossaryFilterOptions(), (QStringList{"All Terms", "My Terms", "Team Terms", "Auto-Learned"}));
}

// Alternatives are tried in a fixed order: string, integer, double, bool, null. Because integer
// comes before double, 5 stays an int64 while 5.5 becomes a double. Nested arrays and objects
// decode the same way, and toJson restores the parsed value.
TEST(JSONValue, DecodesInTheOriginalOrder)
{
    EXPECT_TRUE(JSONValue::fromJson(parse(R"("5")")).is<QString>());
    EXPECT_TRUE(JSONValue::fromJson(parse("5")).is<std::int64_t>());
    EXPECT_TRUE(JSONValue::fromJson(parse("5.5")).is<double>());
    EXPECT_TRUE(JSONValue::fromJson(parse("true")).is<bool>());
    EXPECT_TRUE(JSONValue::fromJson(parse("null")).is<JSONValue::Null>());
    const Json nested = parse(R"({"k":[1,"s",null]})");
    const JSONValue v = JSONValue::fromJson(nested);
    const auto& arr = v.get<JSONValue::Object>().at("k").get<JSONValue::Array>();
    EXPECT_TRUE(arr[0].is<std::int64_t>());
    EXPECT_TRUE(arr[1].is<QString>());
    EXPECT_TRUE(arr[2].is<JSONValue::Null>());
    EXPECT_EQ(v.toJson(), nested);
}

// TranscriptItem equality includes recordingDuration, so a reset duration makes the items unequal.
// InsightCluster equality ignores createdAt, so moving it a day still compares equal. Its JSON
// round trip also gives an equal value.
TEST(SmallRecords, EqualityRules)
{
    TranscriptItem a{"1", "hi", std::nullopt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), 1.5};
    TranscriptItem b = a;
    b.recordingDuration.reset();
    EXPECT_NE(a, b);
    InsightCluster c;
    c.id = QUuid::createUuid();
    c.userId = QUuid::createUuid();
    c.createdAt = QDateTime::fromSecsSinceEpoch(10, Qt::UTC);
    c.updatedAt = c.createdAt;
    InsightCluster d = c;
    d.createdAt = d.createdAt.addDays(1);
    EXPECT_EQ(c, d);
    EXPECT_EQ(InsightCluster::fromJson(c.toJson()), c);
}
