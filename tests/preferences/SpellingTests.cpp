#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "preferences/LanguageConversionManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

class Spelling : public ::testing::Test
{
protected:
    std::unique_ptr<LanguageConversionManager> withMap(const QByteArray& json)
    {
        const QString file = dir.filePath("american_spellings.json");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(json);
        f.close();
        return std::make_unique<LanguageConversionManager>(file);
    }
    QTemporaryDir dir;
    LogCapture log;
};

} // namespace

TEST_F(Spelling, WholeWordsAreReplacedInTheirOwnCase)
{
    auto m = withMap(R"({"color": "colour", "a": "ae", "center": "CeNtre", "mr.": "mr", "c++": "cpp"})");
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"color", "colour"},
        {"Color", "Colour"},
        {"COLOR", "COLOUR"},
        {"cOLOR", "colour"},
        {"CoLOR", "Colour"},
        {"colors discolor colorful", "colors discolor colorful"},
        {"color-blind color's", "colour-blind colour's"},
        {"A a", "Ae ae"},                   // one capital letter: capitalised, not all capitals
        {"CENTER center", "CENTRE centre"}, // the replacement's own capitals are not kept
        {"mrx mr. Mr.", "mrx mr Mr"},       // the full stop matches only itself
        {"c++ cxx", "cpp cxx"},
        {"😀 color", "😀 colour"}, // outside the BMP before the word
        {"color_x x_color color1", "color_x x_color color1"},
        {"color\u0301", "color\u0301"},   // a combining mark is a word character
        {"color\u203Fx", "color\u203Fx"}, // so is a connector
        {"color\u00B2", "colour\u00B2"},  // a superscript digit is not
        {"\u00E9color color\u00E9", "\u00E9color color\u00E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m->convertToBritish(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_TRUE(log.contains("Loaded 5 American to British spelling mappings"));
}

TEST(MatchCasePattern, UsesFullCaseMappingsAndCharactersAsReadersSeeThem)
{
    const struct
    {
        const char* matched;
        const char* replacement;
        const char* out;
    } cases[] = {
        {"", "x", "x"},
        {"x", "", ""},
        {"STRASSE", "straße", "STRASSE"}, // ß upper-cases to SS
        {"Ab", "ßx", "SSx"},              // the first character alone, fully mapped
        {"\u24B6\u24B7", "ab", "AB"},     // circled capitals count as upper case
        {"E\u0301T", "ab", "AB"},         // "É" written with a combining accent is one character
        {"1A", "ab", "ab"},               // a digit is not upper case
        {"A-", "ab", "Ab"},               // nor is a hyphen
        {"\u01C5X", "ab", "ab"},          // a title-case letter is not upper case
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchCasePattern(QString::fromUtf8(c.matched), QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.out))
            << c.matched;
}

TEST_F(Spelling, ABadResourceMeansNoConversion)
{
    const struct
    {
        const char* name;
        QByteArray content;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"color\": ", "Error loading american_spellings.json: "},
        {"a value that is not text", R"({"color": "colour", "gray": 1})",
         "Error loading american_spellings.json: "},
        {"not a map", R"(["color"])", "Error loading american_spellings.json: "},
        {"not UTF-8", "{\"col\xff\": \"x\"}", "Error loading american_spellings.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto m = withMap(c.content);
        EXPECT_FALSE(m->isLoaded());
        EXPECT_EQ(m->convertToBritish("color"), "color");
        EXPECT_TRUE(log.contains(c.message));
    }
    log.clear();
    LanguageConversionManager missing(dir.filePath("absent.json"));
    EXPECT_EQ(missing.convertToBritish("color"), "color");
    EXPECT_TRUE(log.contains("Could not find american_spellings.json file"));
}

TEST_F(Spelling, AnEmptySpellingIsSkippedRatherThanInsertedEverywhere)
{
    auto m = withMap(R"({"": "x", "color": "colour"})");
    EXPECT_EQ(m->convertToBritish("a color b"), "a colour b");
}

TEST(ShippedSpellings, LoadAndConvertTypicalWords)
{
    LanguageConversionManager m(QStringLiteral(":/tarrow/american_spellings.json"));
    ASSERT_TRUE(m.isLoaded());
    EXPECT_GT(m.size(), 1500);
    EXPECT_EQ(
        m.convertToBritish("The Color of the center: we organized a catalog, traveled and analyzed it."),
        "The Colour of the centre: we organised a catalogue, travelled and analysed it.");
}

namespace {
// The conversion as it once was: every pair's pattern in the map's order, each over the whole text
// the pairs before it produced.
QString convertPatternByPattern(const Json& map, const QString& text)
{
    QString out = text;
    for (const auto& [american, british] : map.items()) {
        const QString key = QString::fromStdString(american);
        if (key.isEmpty()) continue;
        out = LanguageConversionManager::replaceAll(out, LanguageConversionManager::patternFor(key),
                                                    QString::fromStdString(british.get<std::string>()));
    }
    return out;
}

// Every spelling of the shipped map in many surroundings: cases, punctuation, the text's edges,
// longer words, word characters beyond ASCII and characters that fold to ASCII letters.
QStringList variedTexts(const Json& map)
{
    QStringList texts;
    QString text;
    int n = 0;
    for (const auto& [american, british] : map.items()) {
        const QString w = QString::fromStdString(american);
        QString mixed = w;
        for (qsizetype i = 0; i < mixed.size(); i += 2)
            mixed[i] = mixed[i].toUpper();
        QString kelvin = w;
        kelvin.replace(QLatin1Char('k'), QChar(0x212A));
        QString longS = w;
        longS.replace(QLatin1Char('s'), QChar(0x017F));
        const QStringList variants = {
            w,
            w.toUpper(),
            w.left(1).toUpper() + w.mid(1),
            mixed,
            w + QStringLiteral(","),
            QStringLiteral("(") + w + QStringLiteral(")"),
            w + QStringLiteral("'s"),
            w + QStringLiteral("-") + w,
            QStringLiteral("un") + w,
            w + QStringLiteral("s"),
            w + QStringLiteral("_x"),
            w + QStringLiteral("2"),
            w + QStringLiteral("\u00B2"),
            w + QStringLiteral("\u0301"),
            QStringLiteral("\u00E9") + w,
            QStringLiteral("\U0001F600") + w,
            kelvin,
            longS,
            w + QStringLiteral("\n") + w.toUpper() + QStringLiteral("."),
        };
        text += variants.join(n % 3 == 0 ? QStringLiteral(" ") : QStringLiteral("\t"));
        text += QStringLiteral(" ");
        if (++n % 40 == 0) {
            texts << text;
            text = w; // the next text begins with a spelling at its very edge
        }
    }
    texts << text + QStringLiteral(" end");
    return texts;
}
} // namespace

// The one-pass conversion gives exactly what applying every pattern in turn gave.
TEST(ShippedSpellings, OnePassGivesWhatEveryPatternInTurnGave)
{
    LanguageConversionManager m(QStringLiteral(":/tarrow/american_spellings.json"));
    ASSERT_TRUE(m.isLoaded());
    const Json map =
        json::decode(fileio::readAll(QStringLiteral(":/tarrow/american_spellings.json")).value());
    // The shipped map has no chains (a British spelling that is itself an American one); with one,
    // the order of the patterns would matter.
    for (const auto& [american, british] : map.items())
        EXPECT_FALSE(map.contains(british.get<std::string>())) << american;
    std::size_t changed = 0;
    for (const QString& text : variedTexts(map)) {
        const QString expected = convertPatternByPattern(map, text);
        changed += expected != text;
        ASSERT_EQ(m.convertToBritish(text), expected) << text.left(200).toStdString();
    }
    EXPECT_GT(changed, 0u);
}
