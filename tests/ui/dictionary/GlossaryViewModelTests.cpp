// The dictionary page's model: which entries show for a tab and search, where adds go, and
// what a refused add, edit or refresh shows.
#include "FakeGlossaryStores.h"
#include "platform/foundation/Clock.h"
#include "ui/dictionary/GlossaryViewModel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Each test starts with three personal entries (manual, auto-learned, manual with a replacement)
// and two team entries. Toasts arrive through the model's callback.
class GlossaryViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stored order kubectl, Zed, acme is what the filtering expectations check against.
        stores.personal = {
            FakeGlossaryStores::item("kubectl", GlossaryItemTag::manual),
            FakeGlossaryStores::item("Zed", GlossaryItemTag::autoLearned),
            FakeGlossaryStores::item("acme", GlossaryItemTag::manual, QStringLiteral("ACME Corp"))};
        stores.team = {FakeGlossaryStores::item("Archers", GlossaryItemTag::team),
                       FakeGlossaryStores::item("kafka", GlossaryItemTag::team)};
    }

    // Terms of the model's filtered entries, in the order the model gives them.
    QStringList shown() const
    {
        QStringList out;
        for (const auto& i : model.filteredItems())
            out << i.term;
        return out;
    }

    // Virtual time: the error-timing test moves it forward by hand.
    VirtualClock clock;
    FakeGlossaryStores stores;
    std::vector<ToastRequest> toasts;
    // Declared last, because members are built in declaration order and the model is handed the
    // stores, clock and toast list.
    GlossaryViewModel model{stores, clock, [this](const ToastRequest& t) { toasts.push_back(t); }};
};

TEST_F(GlossaryViewModelTest, TabsAndSearchKeepPersonalThenTeamInStoredOrder)
{
    struct Case
    {
        QString tab;
        QString search;
        QStringList expected;
    };
    // "Something Else" and the lower-case "all terms" both show only the personal entries, so only
    // exact tab names select other views. "K" finds kubectl and kafka, so search ignores case.
    const std::vector<Case> cases{
        {"All Terms", "", {"kubectl", "Zed", "acme", "Archers", "kafka"}},
        {"My Terms", "", {"kubectl", "acme"}},
        {"Auto-Learned", "", {"Zed"}},
        {"Team Terms", "", {"Archers", "kafka"}},
        {"Something Else", "", {"kubectl", "Zed", "acme"}},
        {"All Terms", "K", {"kubectl", "kafka"}},
        {"All Terms", "corp", {}}, // replacements are not searched
        {"All Terms", " ", {}},    // blanks are searched as typed
        {"all terms", "", {"kubectl", "Zed", "acme"}},
    };
    // All cases run on one model in sequence, so each case sets both the tab and the search text.
    for (const auto& c : cases) {
        model.setSelectedTab(c.tab);
        model.setSearchText(c.search);
        EXPECT_EQ(shown(), c.expected) << c.tab.toStdString() << " / " << c.search.toStdString();
    }
    // Three, whatever tab or search was left selected.
    EXPECT_EQ(model.personalCount(), 3) << "the header counts personal entries only";
}

TEST_F(GlossaryViewModelTest, AddsGoToTheTeamOnlyFromTheTeamTab)
{
    // Whitespace that includes a newline counts as blank.
    model.setNewTerm(QStringLiteral("  \n "));
    model.addTerm();
    EXPECT_TRUE(stores.calls.isEmpty()) << "a blank term sends nothing";
    EXPECT_FALSE(model.showDuplicateError());

    for (const QString tab : {"All Terms", "My Terms", "Auto-Learned"}) {
        model.setSelectedTab(tab);
        model.setNewTerm(QStringLiteral(" term-") + tab + " ");
        model.addTerm();
        // The recorded term starts at "term-", so the leading space was trimmed before sending.
        EXPECT_TRUE(stores.calls.last().startsWith(QStringLiteral("add term-") + tab)) << tab.toStdString();
        // The term field is cleared after each accepted add.
        EXPECT_TRUE(model.newTerm().isEmpty());
    }
    model.setSelectedTab(QStringLiteral("Team Terms"));
    model.setNewTerm(QStringLiteral("Bakers"));
    model.addTerm();
    EXPECT_EQ(stores.calls.last(), QStringLiteral("addTeam Bakers"));
}

TEST_F(GlossaryViewModelTest, ReplacementFlagAndWhichFieldsClear)
{
    model.setNewReplacementTerm(QStringLiteral("kept"));
    model.setNewTerm(QStringLiteral("one"));
    model.addTerm();
    // With the switch off, no replacement is sent ("-") and the flag is 0.
    EXPECT_EQ(stores.calls.last(), QStringLiteral("add one - 0"));
    EXPECT_EQ(model.newReplacementTerm(), QStringLiteral("kept")) << "switched off: the replacement stays";

    model.setReplacementEnabled(true);
    model.setNewReplacementTerm(QString());
    model.setNewTerm(QStringLiteral("two"));
    model.addTerm();
    // Enabled with an empty replacement: the flag is 1, but there is still no replacement text.
    EXPECT_EQ(stores.calls.last(), QStringLiteral("add two - 1")) << "flag set, no replacement";

    model.setNewReplacementTerm(QStringLiteral(" Three Inc "));
    model.setNewTerm(QStringLiteral("three"));
    model.addTerm();
    // The double spaces are the untrimmed " Three Inc " between the separators.
    EXPECT_EQ(stores.calls.last(), QStringLiteral("add three  Three Inc  1"))
        << "the replacement is not trimmed";
    EXPECT_TRUE(model.newReplacementTerm().isEmpty());
}

TEST_F(GlossaryViewModelTest, RefusedAddsShowWhyForThreeSecondsFromTheFirstFailure)
{
    model.setSelectedTab(QStringLiteral("Team Terms"));
    model.setNewTerm(QStringLiteral("ARCHERS"));
    // "ARCHERS" clashes with "Archers" in the team list, ignoring case; the refused term stays in
    // the field.
    model.addTerm();
    EXPECT_TRUE(model.showDuplicateError());
    EXPECT_EQ(model.errorMessage(), GlossaryViewModel::duplicateMessage);
    EXPECT_EQ(model.newTerm(), QStringLiteral("ARCHERS"));

    // 2 s after the first failure, a second, different failure changes only the message.
    clock.advance(2000);
    stores.failWrites = true;
    model.setNewTerm(QStringLiteral("new word"));
    model.addTerm();
    EXPECT_EQ(model.errorMessage(), GlossaryViewModel::failureMessage) << "not a duplicate: a write failure";
    // That makes 3 s from the first failure but 1 s from the second, so the timer started by the
    // first failure is not restarted.
    clock.advance(1000);
    EXPECT_FALSE(model.showDuplicateError()) << "the first wait hides the line";
    EXPECT_EQ(model.errorMessage(), GlossaryViewModel::failureMessage) << "the text stays";
}

TEST_F(GlossaryViewModelTest, EditingPersonalEntriesOnly)
{
    const GlossaryItem teamEntry = stores.team[0];
    // Team entries cannot be edited: nothing becomes the edited item.
    model.startEditing(teamEntry);
    EXPECT_FALSE(model.editingItemID().has_value());

    const GlossaryItem acme = stores.personal[2];
    model.startEditing(acme);
    EXPECT_EQ(model.editingItemID(), std::optional<QUuid>(acme.id));
    EXPECT_EQ(model.editReplacementTerm(), QStringLiteral("ACME Corp"));

    // A blank edit sends nothing and stays in editing mode.
    model.setEditTerm(QStringLiteral("   "));
    model.saveEdit();
    EXPECT_TRUE(stores.calls.isEmpty()) << "blank edit sends nothing";
    EXPECT_TRUE(model.editingItemID().has_value());

    // Clashes with "kubectl" in the fake; that update is recorded, so `calls` is cleared
    // afterwards.
    model.setEditTerm(QStringLiteral("Kubectl"));
    model.saveEdit();
    EXPECT_EQ(model.errorMessage(), GlossaryViewModel::duplicateMessage);
    stores.calls.clear();

    // Sent trimmed as "Acme"; it is the entry's own id, so it is accepted and editing ends.
    model.setEditTerm(QStringLiteral(" Acme "));
    model.setEditReplacementTerm(QStringLiteral("Acme Inc"));
    model.saveEdit();
    EXPECT_EQ(stores.calls, QStringList{QStringLiteral("update Acme Acme Inc")});
    EXPECT_FALSE(model.editingItemID().has_value());
}

TEST_F(GlossaryViewModelTest, DeleteGoesToTheListThatHoldsTheId)
{
    // The string id is parsed and sent to the team delete only if the team list holds it.
    // Otherwise it goes to personal, and text that does not parse sends nothing.
    model.deleteTerm(stores.team[1].id.toString());
    EXPECT_EQ(stores.calls.last(), QStringLiteral("delete team"));
    model.deleteTerm(QUuid::createUuid().toString());
    EXPECT_EQ(stores.calls.last(), QStringLiteral("delete personal")) << "an id the team list does not hold";
    const int before = int(stores.calls.size());
    model.deleteTerm(QStringLiteral("not an id"));
    EXPECT_EQ(int(stores.calls.size()), before);
}

TEST_F(GlossaryViewModelTest, RefreshSaysWhetherTheTeamTermsCame)
{
    // The toast arrives through the constructor callback once the refresh finishes.
    model.refreshTeam();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Refreshed Glossary"));
    EXPECT_EQ(toasts[0].description, QStringLiteral("Team terms have been pulled!"));
    EXPECT_EQ(toasts[0].kind, ToastKind::success);

    stores.failRefresh = true;
    model.refreshTeam();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].kind, ToastKind::error);

    // Each showing calls `loadFromServer`.
    model.pageShown();
    EXPECT_EQ(stores.calls.last(), QStringLiteral("load")) << "each showing reloads";
}

} // namespace
