// The flow's coordinator, the style picker, the language pills, the inline styling and the user
// record's privacy answer.
#include "account/UserModel.h"
#include "platform/telemetry/sim/RecordingAnalytics.h"
#include "preferences/AppFileManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/LanguageOnboardingModel.h"
#include "ui/onboarding/NewPersonalizationOnboardingViewModel.h"
#include "ui/onboarding/OnboardingText.h"
#include "ui/onboarding/OnboardingVisualCoordinator.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarrow;
using Page = NewPersonalizationOnboardingViewModel::Page;

namespace {

// Each test gets a fresh temporary profile. The preference stores read and write files under it,
// and the analytics recorder collects what the coordinator reports.
class OnboardingStores : public ::testing::Test
{
protected:
    // Writes raw bytes over the saved onboarding state, so a test can give the store values it
    // would never save itself. An ASSERT inside this void helper returns only from the helper.
    void writeOnboardingFile(const QByteArray& content)
    {
        QFile f(files.preferencesFile(QStringLiteral("onboarding.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Each event becomes name:step, so the comparison covers both which event fired and the step
    // it carried. An event without a step property gets an empty suffix.
    QStringList steps() const
    {
        QStringList out;
        for (const auto& e : analytics.events())
            out << e.name + QStringLiteral(":") + e.properties.value(QStringLiteral("step")).toString();
        return out;
    }

    QTemporaryDir dir;
    AppFileManager files{{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
                          dir.filePath(QStringLiteral("tmp"))}};
    UserPreferences preferences{files};
    PersonalizationPreferences personalization{files};
    RecordingAnalytics analytics;
};

TEST_F(OnboardingStores, CoordinatorMovesSaveAndReportWithinTheirBounds)
{
    struct Case
    {
        int saved;
        bool forward;
        int expected;
        bool reported;
    };
    // Trace: from 10, Next goes to 11 and is saved and reported; from 11, Next stays at 11 with no
    // event, so 11 is the last position. Back from 1 and from 0 stays put silently, while Back
    // from 2 goes to 1 and reports 1.
    const Case cases[] = {
        {0, true, 1, true},   {10, true, 11, true}, {11, true, 11, false}, // Next stops at the final screen
        {1, false, 1, false}, {0, false, 0, false}, {2, false, 1, true},   // Back never reaches welcome
        {6, false, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << (c.forward ? " next" : " back"));
        // A new store and coordinator per case, so the coordinator starts from the step just
        // saved. Events are cleared after setCurrentStep so only the move itself is compared.
        OnboardingPreferences store(files, preferences);
        store.setCurrentStep(c.saved);
        analytics.clearEvents();
        OnboardingVisualCoordinator coordinator(store, analytics);
        c.forward ? coordinator.nextStep() : coordinator.previousStep();
        EXPECT_EQ(coordinator.currentStep(), c.expected);
        EXPECT_EQ(store.currentStep(), c.expected);
        // A reported move gives exactly one event, carrying the new step.
        EXPECT_EQ(steps(), c.reported
                               ? QStringList{QStringLiteral("macos_onboarding_step:%1").arg(c.expected)}
                               : QStringList{});
    }
}

TEST_F(OnboardingStores, SavedStepsOutsideTheFlowAreClampedAndADamagedFileStartsOver)
{
    struct Case
    {
        QByteArray file;
        int expected;
    };
    // Trace: 42 is clamped to the last position 11, and -3 to 0. A step of the wrong type and an
    // unparsable file both start at 0.
    const Case cases[] = {
        {R"({"currentStep":42,"hasCompletedOnboarding":false})", 11},
        {R"({"currentStep":-3,"hasCompletedOnboarding":false})", 0},
        {R"({"currentStep":"six"})", 0},
        {"{not json", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case overwrites whatever the previous case's store left in the file.
        writeOnboardingFile(c.file);
        OnboardingPreferences store(files, preferences);
        OnboardingVisualCoordinator coordinator(store, analytics);
        EXPECT_EQ(coordinator.currentStep(), c.expected);
    }
    // The damaged files were moved aside, not lost.
    const QStringList aside =
        QDir(files.preferencesDirectory()).entryList({QStringLiteral("onboarding.json.corrupt-*")});
    EXPECT_FALSE(aside.isEmpty());
}

TEST_F(OnboardingStores, EndOfTheStylePagesShowsPositionTwoWithoutSavingOrReporting)
{
    OnboardingPreferences store(files, preferences);
    store.setCurrentStep(1);
    OnboardingVisualCoordinator coordinator(store, analytics);
    QSignalSpy moved(&coordinator, &OnboardingVisualCoordinator::currentStepChanged);
    // The coordinator shows position 2 and signals once, but leaves the saved step at 1 and
    // reports nothing, so reloading the store would reopen the picker.
    coordinator.finishPersonalization();
    EXPECT_EQ(coordinator.currentStep(), 2);
    EXPECT_TRUE(coordinator.hasCompletedPersonalization());
    EXPECT_EQ(store.currentStep(), 1);
    EXPECT_TRUE(analytics.events().empty());
    EXPECT_EQ(moved.count(), 1);
    // Back from 2 reopens the picker (position 1), now saved and reported.
    coordinator.previousStep();
    EXPECT_EQ(store.currentStep(), 1);
    EXPECT_EQ(steps(), QStringList{QStringLiteral("macos_onboarding_step:1")});
}

TEST_F(OnboardingStores, PickerStoresACardAtOnceAndCompletesOnTheLastPage)
{
    // With no page to reopen, the picker starts on its first page.
    NewPersonalizationOnboardingViewModel picker(personalization, std::nullopt);
    QSignalSpy ended(&picker, &NewPersonalizationOnboardingViewModel::ended);
    EXPECT_EQ(picker.currentStep(), Page::workMessaging);
    EXPECT_FALSE(picker.selectedChoice());

    // An unknown key leaves both the selection and the store untouched.
    picker.selectCard(QStringLiteral("no-such-style")); // unknown keys select nothing
    EXPECT_FALSE(picker.selectedChoice());
    EXPECT_TRUE(personalization.preferences().workMessagingStyle.isEmpty());

    // Keys are taken from the choices list instead of being spelled out, so the test follows
    // whatever the list holds.
    const QString workKey = picker.choices().at(1).toMap().value(QStringLiteral("key")).toString();
    picker.selectCard(workKey);
    EXPECT_TRUE(picker.selectedChoice());
    EXPECT_EQ(personalization.preferences().workMessagingStyle, workKey);
    PersonalizationPreferences reread(files);
    // A second store over the same files proves the key was written on the click, not on Continue.
    EXPECT_EQ(reread.preferences().workMessagingStyle, workKey) << "saved on the click";

    picker.handleContinue();
    EXPECT_EQ(picker.currentStep(), Page::email);
    EXPECT_FALSE(picker.selectedChoice()) << "no e-mail style yet";
    picker.moveToPreviousStep();
    // The selection is judged from the stored style of the current page, so going back finds the
    // work style again.
    EXPECT_TRUE(picker.selectedChoice()) << "the stored work style counts";
    picker.handleContinue();
    picker.selectCard(picker.choices().at(0).toMap().value(QStringLiteral("key")).toString());
    picker.handleContinue();
    // The third page shows progress 3.
    EXPECT_EQ(picker.progressNumber(), 3);
    picker.selectCard(picker.choices().at(0).toMap().value(QStringLiteral("key")).toString());
    picker.handleContinue();
    // Continue on the last page ends the picker: ended fires once, the page stays, and completion
    // is on disk, as a fresh store reads it.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(picker.currentStep(), Page::casualMessaging) << "the page stays";
    EXPECT_TRUE(PersonalizationPreferences(files).preferences().hasCompletedPersonalizationOnboarding);
}

TEST_F(OnboardingStores, PickerReopenedOnItsLastPageWithAStoredKeyOutsideTheListChoosesNothing)
{
    // A stored value that is no choice's key.
    personalization.update(
        [](PersonalizationPreferencesData& p) { p.casualMessagingStyle = QStringLiteral("Casual"); });
    // Opening straight on the last page shows progress 3 and matches nothing, since keys are
    // compared exactly.
    NewPersonalizationOnboardingViewModel picker(personalization, Page::casualMessaging);
    EXPECT_EQ(picker.progressNumber(), 3);
    EXPECT_FALSE(picker.selectedChoice()) << "keys are matched exactly";
    EXPECT_TRUE(picker.selectedKey().isEmpty());
    picker.moveToPreviousStep();
    EXPECT_EQ(picker.currentStep(), Page::email);
}

TEST_F(OnboardingStores, LanguagePillsFollowTheStoredSettings)
{
    struct Case
    {
        bool autoDetect;
        std::vector<AppLanguage> languages;
        int pills;
        QString last;
    };
    // Trace: auto-detect shows a single pill whatever is selected; no languages gives one "None
    // selected" pill; three languages show all three. Four show three names plus +1, and five show
    // three plus +2, so four pills is the most.
    const Case cases[] = {
        {true, {AppLanguage::english, AppLanguage::german}, 1, QStringLiteral("Auto-detect")},
        {false, {}, 1, QStringLiteral("None selected")},
        {false,
         {AppLanguage::english, AppLanguage::german, AppLanguage::french},
         3,
         displayName(AppLanguage::french)},
        {false,
         {AppLanguage::english, AppLanguage::german, AppLanguage::french, AppLanguage::spanish},
         4,
         QStringLiteral("+1")},
        {false,
         {AppLanguage::english, AppLanguage::german, AppLanguage::french, AppLanguage::spanish,
          AppLanguage::italian},
         4,
         QStringLiteral("+2")},
    };
    // One model across all cases, because it reads the pills live from the preferences.
    LanguageOnboardingModel model(preferences);
    QSignalSpy changed(&model, &LanguageOnboardingModel::pillsChanged);
    for (const Case& c : cases) {
        preferences.update([&](Preferences& p) {
            p.isAutoDetectLanguage = c.autoDetect;
            p.selectedLanguages = c.languages;
        });
        const QStringList pills = model.pills();
        EXPECT_EQ(pills.size(), c.pills);
        EXPECT_EQ(pills.last(), c.last);
    }
    // One pillsChanged per preferences update, so five in all.
    EXPECT_EQ(changed.count(), int(std::size(cases))) << "live with every change of the settings";
    // The static pillsFor gives the same list without a model. The last case is still stored, so
    // the first pill is English.
    EXPECT_EQ(LanguageOnboardingModel::pillsFor(preferences.preferences()).first(),
              displayName(AppLanguage::english));
}

TEST(OnboardingText, InlineStylingBecomesStyledTextAndMarkupInTheTextStaysLiteral)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Trace: single underscores around text give italics and double asterisks give bold, and each
    // newline becomes its own <br>. An underscore inside a word and an unclosed ** stay as typed.
    // HTML in the input is escaped, so it shows literally.
    const Case cases[] = {
        {"Let's personalize Tarrow for you.\nIt only takes _2 minutes_.",
         "Let's personalize Tarrow for you.<br>It only takes <i>2 minutes</i>."},
        {"We recommend. **Small mics lead to poor accuracy.**",
         "We recommend. <b>Small mics lead to poor accuracy.</b>"},
        {"a\n\nb", "a<br><br>b"},
        {"snake_case alone", "snake_case alone"},
        {"<b>not bold</b> & more", "&lt;b&gt;not bold&lt;/b&gt; &amp; more"},
        {"**open only", "**open only"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onboardingStyledText(c.in), c.out) << c.in.toStdString();
}

TEST(OnboardingAnswers, UserRecordReadsThePrivacyAnswerAsTextOrBool)
{
    // A row the record parses; only onboarding_privacy_mode changes between cases.
    Json row = {{"id", "11111111-1111-4111-8111-111111111111"},
                {"first_name", "A"},
                {"last_name", "B"},
                {"words_spoken", 0},
                {"words_per_minute", 0.0},
                {"total_speaking_time_seconds", 0.0},
                {"total_speaking_sessions", 0}};
    // Both booleans and the string "true" come out as text, and null gives no answer.
    const std::pair<Json, std::optional<QString>> cases[] = {{true, QStringLiteral("true")},
                                                             {false, QStringLiteral("false")},
                                                             {"true", QStringLiteral("true")},
                                                             {nullptr, std::nullopt}};
    for (const auto& [value, expected] : cases) {
        row["onboarding_privacy_mode"] = value;
        EXPECT_EQ(UserModel::fromJson(row).onboardingPrivacyMode, expected) << value.dump();
    }
    // A number is neither text nor bool, so the whole parse throws.
    row["onboarding_privacy_mode"] = 3;
    EXPECT_ANY_THROW(UserModel::fromJson(row)) << "other kinds still fail the record";
}

} // namespace
