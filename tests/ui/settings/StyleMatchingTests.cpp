// The style-matching page's models on real files: the switch and the picks each change only their
// own key, save on every set, and the tab report prints only real changes.
#include "SettingsHarness.h"

#include "pipeline/styles/StyleChoice.h"

#include <gtest/gtest.h>

using namespace tarrow;
using tarrow::test::SettingsHarness;

namespace {

// Each test gets its own harness; the two names are the files of the general preferences and of
// the style picks.
class StyleMatching : public ::testing::Test
{
protected:
    SettingsHarness h;
    const QString prefs = QStringLiteral("preferences.json");
    const QString styles = QStringLiteral("personalization_preferences.json");
};

TEST_F(StyleMatching, SwitchSavesOnEverySetAndLeavesTheStyleFileAlone)
{
    // A style is stored first, so the style file has content to compare against later.
    h.personalization().update([](auto& d) { d.emailStyle = QStringLiteral("casual"); });
    h.personalization().savePreferences();
    // A missing file reads as an empty array, both here and in the comparison at the end.
    const QByteArray stylesBefore = fileio::readAll(h.files().preferencesFile(styles)).value_or("");
    NewPersonalizationViewModel vm(h.userPreferences());
    EXPECT_TRUE(vm.personalizationEnabled()); // a new install has it on

    vm.setPersonalizationEnabled(false);
    EXPECT_EQ(h.stored(prefs, "personalizationEnabled"), QVariant(false));
    // The same value again still rewrites the file.
    ASSERT_TRUE(h.removeFile(prefs));
    vm.setPersonalizationEnabled(false);
    EXPECT_EQ(h.stored(prefs, "personalizationEnabled"), QVariant(false));
    vm.setPersonalizationEnabled(true);
    EXPECT_EQ(h.stored(prefs, "personalizationEnabled"), QVariant(true));
    EXPECT_EQ(fileio::readAll(h.files().preferencesFile(styles)).value_or(""), stylesBefore);
}

TEST_F(StyleMatching, SwitchWritesIntoTheStoresCurrentRecordNotACopy)
{
    NewPersonalizationViewModel vm(h.userPreferences());
    // Written elsewhere (tray menu, team policy) after the page was built: must survive the switch.
    h.userPreferences().update([](Preferences& p) {
        p.muteNotifications = true;
        p.customToastText = QStringLiteral("kept");
    });
    vm.setPersonalizationEnabled(false);
    EXPECT_EQ(h.stored(prefs, "muteNotifications"), QVariant(true));
    EXPECT_EQ(h.stored(prefs, "customToastText"), QVariant(QStringLiteral("kept")));
}

TEST_F(StyleMatching, TabBindingAndChangeReport)
{
    NewPersonalizationViewModel vm(h.userPreferences());
    EXPECT_EQ(vm.selectedTabTitle(), QStringLiteral("Casual Messages"));
    EXPECT_EQ(vm.tabTitles(), (QStringList{"Casual Messages", "Work Messages", "Email"}));

    h.clearLog();
    vm.setSelectedTabTitle(QStringLiteral("Work Messages"));
    // The repeated identical set logs nothing, so exactly one line is expected.
    vm.setSelectedTabTitle(QStringLiteral("Work Messages"));
    EXPECT_EQ(h.logLines(), QStringList{QStringLiteral("Switched to workMessaging")});
    EXPECT_EQ(vm.selectedTab(), int(PersonalizationOptions::workMessaging));

    // Anything but the three exact labels selects the first tab.
    for (const char* text : {"email", "Email ", "", "Casual messages"}) {
        // Every pass starts from Email, so ending on the casual tab can only come from the
        // fallback, never from leaving the tab unchanged.
        vm.setSelectedTabTitle(QStringLiteral("Email"));
        vm.setSelectedTabTitle(QString::fromUtf8(text));
        EXPECT_EQ(vm.selectedTab(), int(PersonalizationOptions::casualMessaging)) << text;
    }
    EXPECT_TRUE(h.logLines().contains(QStringLiteral("Switched to email")));
}

TEST_F(StyleMatching, PickStoresOnlyItsFieldAndSavesAlsoWhenAlreadyStored)
{
    PersonalizationStore store(h.personalization());
    int notified = 0;
    QObject::connect(&store, &PersonalizationStore::preferencesChanged, [&] { ++notified; });

    // A pick sets only its own category's field; the other two stay empty strings in the file.
    store.pick(PersonalizationStore::WorkMessaging, QStringLiteral("formal"));
    EXPECT_EQ(h.stored(styles, "workMessagingStyle"), QVariant(QStringLiteral("formal")));
    EXPECT_EQ(h.stored(styles, "emailStyle"), QVariant(QString()));
    EXPECT_EQ(h.stored(styles, "casualMessagingStyle"), QVariant(QString()));
    EXPECT_GE(notified, 1);

    // Removing the file shows that picking the value already stored still saves.
    ASSERT_TRUE(h.removeFile(styles));
    store.pick(PersonalizationStore::WorkMessaging, QStringLiteral("formal"));
    EXPECT_EQ(h.stored(styles, "workMessagingStyle"), QVariant(QStringLiteral("formal")));

    // 7 is not one of the categories: the stored picks stay as they were.
    store.pick(7, QStringLiteral("casual")); // no such category: nothing changes
    EXPECT_EQ(store.workMessagingStyle(), QStringLiteral("formal"));
    EXPECT_TRUE(store.casualMessagingStyle().isEmpty());
}

TEST_F(StyleMatching, ChoicesFollowTheCatalogueOrder)
{
    PersonalizationStore store(h.personalization());
    auto keys = [&](int category) {
        QStringList k;
        for (const QVariant& c : store.choices(category))
            k << c.toMap().value("key").toString();
        return k;
    };
    EXPECT_EQ(keys(PersonalizationStore::CasualMessaging), (QStringList{"formal", "casual", "genz"}));
    EXPECT_EQ(keys(PersonalizationStore::WorkMessaging), (QStringList{"formal", "excited", "casual"}));
    EXPECT_EQ(keys(PersonalizationStore::Email), (QStringList{"formal", "excited", "casual"}));
    // An unknown category such as -1 gives an empty list.
    EXPECT_TRUE(store.choices(-1).isEmpty());
    // Each choice also carries its catalogue entry's example text.
    EXPECT_EQ(store.choices(PersonalizationStore::Email).first().toMap().value("example").toString(),
              emailStyleChoices().first().example);
}

} // namespace
