// The language panel's working copy: search over display names only, chip order, independence of
// auto-detect and the selection, and the write-through into the settings model.
#include "SettingsFixture.h"

#include "models/AppLanguage.h"
#include "ui/settings/LanguageSelectionModel.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Every case calls the static candidateCodes, so no model or stored settings are involved.
TEST(LanguageSearch, MatchesDisplayNamesOnlyLiterallyAndCaseInsensitive)
{
    // With no search text all 102 codes are candidates, and none of them is an empty code.
    EXPECT_EQ(LanguageSelectionModel::candidateCodes({}).size(), 102);
    EXPECT_FALSE(LanguageSelectionModel::candidateCodes({}).contains(QString()));

    const QStringList english = LanguageSelectionModel::candidateCodes(QStringLiteral("english"));
    EXPECT_TRUE(english.contains(QStringLiteral("en")));
    EXPECT_TRUE(english.contains(QStringLiteral("en-gb")));
    EXPECT_EQ(LanguageSelectionModel::candidateCodes(QString::fromUtf8("🇬🇧")).size(), 1);
    // Codes and regular-expression syntax find nothing: the search text is compared literally,
    // against display names rather than codes.
    for (const char* nothing : {"auto", "en-gb", "en-GB", ".*", "[a-z]+"})
        EXPECT_TRUE(LanguageSelectionModel::candidateCodes(QString::fromUtf8(nothing)).isEmpty()) << nothing;
    // As typed, not trimmed: "English " matches only names with a blank after "English".
    EXPECT_EQ(LanguageSelectionModel::candidateCodes(QStringLiteral("English ")).size(), english.size());
    // One trailing blank still finds the whole English set while two find nothing, so the text is
    // matched as typed.
    EXPECT_TRUE(LanguageSelectionModel::candidateCodes(QStringLiteral("English  ")).isEmpty());
}

TEST(LanguageChips, SortedByDisplayNameCodePoints)
{
    const QStringList order = LanguageSelectionModel::chipOrder({"fr", "de", "en", "es"});
    QStringList names;
    for (const QString& code : order)
        names << displayName(*appLanguageFromCode(code));
    QStringList sorted = names;
    // Comparing UCS-4 vectors orders by code point, not by locale collation, and chipOrder must
    // already give that order.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(order.size(), 4);
}

TEST_F(SettingsTest, WorkingCopyWritesThroughAndStaysIndependentOfAutoDetect)
{
    auto settings = makeModel();
    settings->setSelectedLanguageCodes({"de", "fr", "it"});
    LanguageSelectionModel panel;
    panel.setViewModel(settings.get());
    EXPECT_EQ(panel.tempSelectedLanguages().size(), 3);

    // Each setter writes through to the stored settings at once; auto-detect and the selection are
    // stored under separate keys.
    panel.setTempIsAutoDetect(true);
    EXPECT_EQ(stored()["isAutoDetectLanguage"], true);
    EXPECT_EQ(stored()["selectedLanguages"].size(), 3u) << "auto-detect keeps the selection";
    panel.setTempIsAutoDetect(false);

    panel.toggle(QStringLiteral("es"));
    // A second toggle of the same code undoes the first, leaving the original three codes stored.
    panel.toggle(QStringLiteral("es"));
    EXPECT_EQ(stored()["selectedLanguages"].size(), 3u);
    for (const char* code : {"de", "fr", "it"})
        panel.remove(QString::fromLatin1(code));
    // Removing every code stores an empty array under the key rather than dropping it.
    EXPECT_EQ(stored()["selectedLanguages"], tarrow::Json::array());
    EXPECT_EQ(stored()["isAutoDetectLanguage"], false) << "an empty selection never turns auto-detect on";
    EXPECT_TRUE(panel.chips().isEmpty());

    // A code that is not a language card changes nothing.
    panel.toggle(QString());
    // Neither an empty code nor an unknown one is added to the working copy.
    panel.toggle(QStringLiteral("xx"));
    EXPECT_TRUE(panel.tempSelectedLanguages().isEmpty());

    // Reopening shows what is stored, with an empty search.
    settings->setSelectedLanguageCodes({"ja"});
    // A new panel over the same model starts from the stored selection, not from the first panel's
    // state.
    LanguageSelectionModel reopened;
    reopened.setViewModel(settings.get());
    EXPECT_EQ(reopened.tempSelectedLanguages(), QStringList{QStringLiteral("ja")});
    EXPECT_TRUE(reopened.searchText().isEmpty());
}

} // namespace
