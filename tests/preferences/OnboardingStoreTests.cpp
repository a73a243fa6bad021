/*
 * Tests OnboardingPreferences and OneTimeEventsPreferences over their JSON files in a StoreFixture
 * folder. Onboarding state is read after a migration from the hasCompletedOnboarding flag in the
 * UserPreferences record. Damaged files are moved aside and replaced by defaults, and completing
 * onboarding writes both files before the tutorial presenter is called. The hands-free tip is
 * driven by recordDictation and a VirtualClock, so the delayed toast fires only when the test
 * advances time.
 */
#include "StoreFixture.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/OneTimeEventsPreferences.h"
#include "preferences/UserPreferences.h"

#include "platform/foundation/Clock.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

class OnboardingStore : public StoreFixture
{
protected:
    // The settings record as an earlier version left it.
    void settingsSayOnboardingDone(bool done)
    {
        // Writes the flag through UserPreferences and requires the save to succeed, so the stores
        // built later read it from preferences.json.
        UserPreferences prefs(*files);
        prefs.update([done](Preferences& p) { p.hasCompletedOnboarding = done; });
        ASSERT_TRUE(prefs.savePreferences());
    }
    Json onboardingFile() { return read("onboarding.json"); }
};

// The exact JSON the onboarding file is expected to hold.
Json state(qint64 step, bool done)
{
    return Json{{"currentStep", step}, {"hasCompletedOnboarding", done}};
}

} // namespace

TEST_F(OnboardingStore, MigrationFromTheSettingsRecordRunsBeforeLoading)
{
    const struct
    {
        const char* name;
        bool settingsDone;
        std::optional<Json> file;
        OnboardingState expected;
    } cases[] = {
        {"fresh install", false, std::nullopt, {0, false}},
        {"done in settings, no file", true, std::nullopt, {10, true}},
        {"done in settings overrides the file", true, state(3, false), {10, true}},
        {"not done: the file is used", false, state(4, false), {4, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The settings record is written before the stores are built, because the migration reads
        // it when OnboardingPreferences is constructed.
        settingsSayOnboardingDone(c.settingsDone);
        if (c.file) write("onboarding.json", json::encode(*c.file));
        log.clear();
        UserPreferences user(*files);
        OnboardingPreferences prefs(*files, user);
        EXPECT_EQ(prefs.state(), c.expected);
        // In every case the file ends up holding the expected state, so a migrated result is also
        // written back.
        EXPECT_EQ(onboardingFile(), state(c.expected.currentStep, c.expected.hasCompletedOnboarding));
        // Only a missing file announces the default; a migrated file reads back silently.
        EXPECT_EQ(log.contains("Created default onboarding state"), !c.file && !c.settingsDone);
    }
}

TEST_F(OnboardingStore, AFileMissingAKeyOrMistypedIsMovedAsideAndTheValueInMemoryWritten)
{
    // This local named files shadows the fixture's member, hence this->files below. The added
    // cases lack a key, hold null, or give the step as a string or as a fraction.
    const QList<QByteArray> files =
        kDamagedFiles + QList<QByteArray>{R"({"currentStep": 4})",
                                          R"({"currentStep": 4, "hasCompletedOnboarding": null})",
                                          R"({"currentStep": "4", "hasCompletedOnboarding": false})",
                                          R"({"currentStep": 1.5, "hasCompletedOnboarding": false})"};
    for (const QByteArray& bad : files) {
        SCOPED_TRACE(bad.toStdString());
        fresh();
        write("onboarding.json", bad);
        log.clear();
        UserPreferences user(*this->files);
        OnboardingPreferences prefs(*this->files, user);
        // Every bad file gives the default state of 0 and false.
        EXPECT_EQ(prefs.state(), (OnboardingState{0, false}));
        EXPECT_EQ(onboardingFile(), state(0, false));
        EXPECT_EQ(aside("onboarding.json").size(), 1) << "the user's file is kept";
        EXPECT_TRUE(log.contains("Created default onboarding state"));
    }
}

TEST_F(OnboardingStore, ExtraKeysAreIgnored)
{
    write("onboarding.json", R"({"currentStep": 7, "hasCompletedOnboarding": false, "other": [1]})");
    UserPreferences user(*files);
    OnboardingPreferences prefs(*files, user);
    EXPECT_EQ(prefs.state(), (OnboardingState{7, false}));
}

TEST_F(OnboardingStore, TheDefaultMessageIsPrintedEvenWhenTheSaveFails)
{
    UserPreferences user(*files);
    breakPreferencesFolder();
    log.clear();
    // Construction logs the save error and still announces the default state.
    OnboardingPreferences prefs(*files, user);
    EXPECT_TRUE(log.contains("Error saving onboarding state: "));
    EXPECT_TRUE(log.contains("Created default onboarding state"));
    prefs.setCurrentStep(2);
    EXPECT_EQ(prefs.currentStep(), 2) << "a failed save keeps the change in memory";
}

TEST_F(OnboardingStore, CompletingSavesBothFilesKeepsTheStepAndThenStartsTheTutorial)
{
    UserPreferences user(*files);
    OnboardingPreferences prefs(*files, user);
    // setCurrentStep writes the file at once, with completion still false.
    prefs.setCurrentStep(5);
    EXPECT_EQ(onboardingFile(), state(5, false));

    int calls = 0;
    // The presenter receives the tutorial steps and a duration in seconds.
    prefs.setTutorialPresenter([&](const QList<OnboardingPreferences::TutorialStep>& steps, double seconds) {
        ++calls;
        // Both files are written by the time the tutorial starts.
        EXPECT_EQ(onboardingFile(), state(5, true));
        EXPECT_EQ(read("preferences.json")["hasCompletedOnboarding"], true);
        ASSERT_EQ(steps.size(), 2);
        EXPECT_TRUE(steps[0].hasNextButton && steps[1].hasNextButton);
        EXPECT_EQ(seconds, 30.0);
    });
    log.clear();
    prefs.completeOnboarding();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("Onboarding marked as completed: true"));
    // Completing keeps the step the user reached instead of resetting it.
    EXPECT_EQ(prefs.state(), (OnboardingState{5, true}));
}

namespace {

class HandsFreeTip : public StoreFixture
{
protected:
    // Virtual time: the tip's delay passes only through clock.advance.
    VirtualClock clock;
    QStringList toasts;

    std::unique_ptr<OneTimeEventsPreferences> make()
    {
        auto prefs = std::make_unique<OneTimeEventsPreferences>(*files, clock);
        prefs->setInfoToast([this](const QString& title, const QString& text, double seconds) {
            // Each toast is recorded as title|text|seconds, so it can be compared as a single
            // string.
            toasts << QStringLiteral("%1|%2|%3").arg(title, text).arg(seconds);
        });
        return prefs;
    }
};

} // namespace

TEST_F(HandsFreeTip, TheThirdDictationShowsTheTipOneSecondLaterAndOnlyOnce)
{
    auto prefs = make();
    EXPECT_EQ(read("one_time_events.json"), (Json{{"dictationCount", 0}, {"hasShownHandsFreeTip", false}}));
    prefs->recordDictation();
    prefs->recordDictation();
    // Two dictations show nothing, however much time passes.
    clock.advance(5000);
    EXPECT_TRUE(toasts.isEmpty());

    prefs->recordDictation();
    // The third dictation saves count 3 and the shown flag at once, before the toast appears.
    EXPECT_EQ(read("one_time_events.json"), (Json{{"dictationCount", 3}, {"hasShownHandsFreeTip", true}}));
    // The toast fires at exactly 1000 ms: nothing at 999, shown at 1000, with a duration of 5
    // seconds.
    clock.advance(999);
    EXPECT_TRUE(toasts.isEmpty());
    clock.advance(1);
    EXPECT_EQ(toasts, QStringList{"Hands-Free Mode|Double tap your hotkey to enter hands-free mode!|5"});

    // After the tip the count stays at 3 and no second toast appears.
    prefs->recordDictation();
    clock.advance(5000);
    EXPECT_EQ(prefs->state(), (HandsFreeEventTip{3, true}));
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(HandsFreeTip, ACountAlreadyPastThreeNeverShowsTheTip)
{
    // Counting up from 7 passes 3 without ever landing on it, so the tip never shows while the
    // count still reaches 10.
    write("one_time_events.json", R"({"dictationCount": 7, "hasShownHandsFreeTip": false})");
    auto prefs = make();
    EXPECT_TRUE(log.contains("dictation count 7"));
    for (int i = 0; i < 3; ++i)
        prefs->recordDictation();
    clock.advance(5000);
    EXPECT_EQ(prefs->state().dictationCount, 10);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HandsFreeTip, ADamagedFileIsReplacedSilentlyAndAFailedSaveStillShowsTheTip)
{
    // hasShownHandsFreeTip is missing, so the file is moved aside, replaced by the zero state, and
    // no count is logged.
    write("one_time_events.json", R"({"dictationCount": 2})");
    log.clear();
    auto prefs = make();
    EXPECT_EQ(aside("one_time_events.json").size(), 1);
    EXPECT_EQ(read("one_time_events.json"), (Json{{"dictationCount", 0}, {"hasShownHandsFreeTip", false}}));
    EXPECT_FALSE(log.contains("dictation count"));

    // The count is set to two so that the next dictation is the third; the folder is then broken
    // so that its save fails.
    prefs->setState({2, false});
    breakPreferencesFolder();
    log.clear();
    prefs->recordDictation();
    EXPECT_FALSE(log.lines().isEmpty()) << "the bare save error";
    clock.advance(1000);
    // The toast and the flag still follow one second later despite the failed save.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(prefs->state().hasShownHandsFreeTip);
}
