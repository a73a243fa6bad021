// The style catalogue and the one lookup rule its readers share.
#include "pipeline/styles/RegexPresets.h"
#include "pipeline/styles/StyleChoice.h"
#include "preferences/PersonalizationPreferences.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tarrow;

namespace {

using PO = PersonalizationOptions;

// One expected card. function is compared by pointer, and nullptr for formal means no transform.
struct Entry
{
    const char* key;
    const char* title;
    const char* description;
    TextTransform function;
};

// The size is checked with ASSERT first, so indexing into expected can never run past its end. The
// two sets then check that titles and examples are unique within one list.
void expectList(const QList<StyleChoice>& list, const std::vector<Entry>& expected)
{
    ASSERT_EQ(list.size(), qsizetype(expected.size()));
    QSet<QString> titles, examples;
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].key, QString::fromUtf8(expected[i].key));
        EXPECT_EQ(list[i].title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(list[i].description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(list[i].function, expected[i].function);
        titles.insert(list[i].title);
        examples.insert(list[i].example);
    }
    EXPECT_EQ(titles.size(), list.size()); // cards are identified by title
    EXPECT_EQ(examples.size(), list.size());
}

TEST(StyleCatalogue, ListsInCardOrderWithFormalFirst)
{
    // The same formal entry is expected first in all three lists, and casual appears in all three
    // with the same transform.
    const Entry formal{"formal", "Formal", "Professional (default)", nullptr};
    const Entry excited{"excited", "Excited", "More exclamation marks", &RegexPresets::applyExcitedStyle};
    const Entry casual{"casual", "Casual", "Less punctuation", &StyleChoice::removeTrailingPunctuation};
    const Entry genz{"genz", "Extremely Casual", "Less punctuation & no caps", &RegexPresets::applyGenZStyle};
    expectList(emailStyleChoices(), {formal, excited, casual});
    expectList(workMessagingStyleChoices(), {formal, excited, casual});
    expectList(casualMessagingStyleChoices(), {formal, casual, genz});
    // Comparing addresses shows that styleChoices returns a reference to the same list the named
    // accessor returns, not a separate copy.
    EXPECT_EQ(&styleChoices(PO::email), &emailStyleChoices());
    EXPECT_EQ(&styleChoices(PO::workMessaging), &workMessagingStyleChoices());
    EXPECT_EQ(&styleChoices(PO::casualMessaging), &casualMessagingStyleChoices());
}

// The indexes follow card order: [1] of email is excited, [2] of work messaging is casual, and [2]
// of casual messaging is genz.
TEST(StyleCatalogue, ExamplesAreStoredAsWritten)
{
    EXPECT_EQ(
        emailStyleChoices()[1].example,
        QStringLiteral("Hi Hollis,\n\nHope you're doing well! I wanted to update you here. Let me know your "
                       "thoughts!\n\nBest,\nTamsin"));
    EXPECT_EQ(workMessagingStyleChoices()[2].example, QStringLiteral("Hey how's it going? Just checking in"));
    EXPECT_EQ(
        casualMessagingStyleChoices()[2].example,
        QStringLiteral("hey are we still on for dinner later? thinking 7 works unless u need to change it"));
}

TEST(StyleCatalogue, EqualityIgnoresKeyAndTransform)
{
    // After changing key and function the copy still compares equal. Adding one space to the
    // example makes it unequal, so the example is part of the comparison.
    StyleChoice renamed = emailStyleChoices()[2];
    renamed.key = QStringLiteral("other");
    renamed.function = nullptr;
    EXPECT_EQ(renamed, emailStyleChoices()[2]);
    // The formal cards share key, title and description in every list, yet compare unequal. The
    // difference therefore lies in the fields the comparison does check.
    EXPECT_NE(emailStyleChoices()[0], workMessagingStyleChoices()[0]);
    EXPECT_NE(workMessagingStyleChoices()[0], casualMessagingStyleChoices()[0]);
    renamed.example += u' ';
    EXPECT_NE(renamed, emailStyleChoices()[2]);
}

struct LookupCase
{
    // found says whether findStyleChoice should return a non-null choice for this key in this
    // category.
    PO category;
    const char* key;
    const char* input;
    const char* expected;
    bool found;
};

class StyleLookup : public testing::TestWithParam<LookupCase>
{
};

// A key matches only exactly: "Formal" and "formal " both miss. A key that exists in another
// category misses too. When the key misses, applyStyle returns the input unchanged.
TEST_P(StyleLookup, FindsByExactKeyElseLeavesTextAlone)
{
    const LookupCase& c = GetParam();
    const QString key = QString::fromUtf8(c.key);
    const StyleChoice* choice = findStyleChoice(c.category, key);
    EXPECT_EQ(choice != nullptr, c.found);
    if (choice) {
        EXPECT_EQ(choice->key, key);
    }
    EXPECT_EQ(applyStyle(c.category, key, QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

// Worked results: formal is found but has no transform, so its text is unchanged. Casual drops
// only the final full stop. Excited turns "Great. Bye." into "Great! Bye.". Genz lower-cases and
// drops the final full stop, giving "great. bye".
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleLookup,
    testing::Values(LookupCase{PO::email, "", "See you then.", "See you then.", false},
                    LookupCase{PO::casualMessaging, "", "See you then.", "See you then.", false},
                    LookupCase{PO::email, "Formal", "Great. Bye.", "Great. Bye.", false},
                    LookupCase{PO::email, "formal ", "Great. Bye.", "Great. Bye.", false},
                    LookupCase{PO::email, "genz", "Great. Bye.", "Great. Bye.", false},
                    LookupCase{PO::workMessaging, "genz", "Great. Bye.", "Great. Bye.", false},
                    LookupCase{PO::casualMessaging, "excited", "Great. Bye.", "Great. Bye.", false},
                    LookupCase{PO::email, "formal", "Great. Bye.", "Great. Bye.", true},
                    LookupCase{PO::email, "casual", "See you then.", "See you then", true},
                    LookupCase{PO::workMessaging, "excited", "Great. Bye.", "Great! Bye.", true},
                    LookupCase{PO::casualMessaging, "casual", "Great. Bye.", "Great. Bye", true},
                    LookupCase{PO::casualMessaging, "genz", "Great. Bye.", "great. bye", true}));

TEST(PersonalizationOptions, RawValuesAndStoredKeyFields)
{
    // The list holds casual messaging first and email last. Each raw value must parse back to its
    // own category.
    EXPECT_EQ(allPersonalizationOptions, (std::array{PO::casualMessaging, PO::workMessaging, PO::email}));
    for (PO category : allPersonalizationOptions)
        EXPECT_EQ(personalizationOptionFromRawValue(rawValue(category)), category);
    EXPECT_EQ(rawValue(PO::workMessaging), QStringLiteral("Work Messages"));
    EXPECT_EQ(caseName(PO::workMessaging), QStringLiteral("workMessaging"));
    // Parsing needs the exact raw value: a different case, a trailing space, a partial name or an
    // empty string each give nullopt.
    for (const char* raw : {"email", "Email ", "Casual messages", ""})
        EXPECT_EQ(personalizationOptionFromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;

    // Each field is set to a different key, so every category has to read its own field.
    // otherStyle's value matches none of the three results expected.
    PersonalizationPreferencesData stored;
    stored.casualMessagingStyle = QStringLiteral("genz");
    stored.workMessagingStyle = QStringLiteral("excited");
    stored.emailStyle = QStringLiteral("casual");
    stored.otherStyle = QStringLiteral("formal");
    EXPECT_EQ(storedStyleKey(stored, PO::casualMessaging), QStringLiteral("genz"));
    EXPECT_EQ(storedStyleKey(stored, PO::workMessaging), QStringLiteral("excited"));
    EXPECT_EQ(storedStyleKey(stored, PO::email), QStringLiteral("casual"));
}

} // namespace
