// The flow from welcome to the practice steps and back, against the stand-in: what lands in
// onboarding.json, preferences.json, the analytics events and the user's row.
#include "AccountTestFixture.h"

#include "account/UploadRetryManager.h"
#include "preferences/AppFileManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/OnboardingViewModel.h"
#include "ui/onboarding/OnboardingVisualCoordinator.h"

#include <QFile>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Users table path, used for faults, request counts and last bodies.
const QString users = QStringLiteral("/rest/v1/users");

class OnboardingFlowTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // All three locations sit in the fixture's temporary directory, so each test starts with
        // no saved files.
        files = std::make_unique<AppFileManager>(AppFileManager::Locations{
            dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
            dir.filePath(QStringLiteral("tmp"))});
        // Each object is built from the ones before it, so this order is required.
        preferences = std::make_unique<UserPreferences>(*files);
        onboarding = std::make_unique<OnboardingPreferences>(*files, *preferences);
        retries = std::make_unique<UploadRetryManager>(*session, clock);
        model = std::make_unique<OnboardingViewModel>(*preferences, *session, *retries, reporter, analytics);
        coordinator = std::make_unique<OnboardingVisualCoordinator>(*onboarding, analytics);
        signIn();
        // The user row is fetched after sign-in, and the events this produced are then cleared, so
        // each test sees only its own events.
        run(session->fetchUser(QUuid(aliceId)));
        analytics.clearEvents();
    }

    // A missing file gives an empty Json.
    Json fileJson(const QString& name)
    {
        QFile f(files->preferencesFile(name));
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }
    // Raw text, so tests compare the exact serialisation, key order included.
    QString onboardingFile()
    {
        QFile f(files->preferencesFile(QStringLiteral("onboarding.json")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // One line per event: the name, then its "step" property if present, then each user property
    // as key=value, e.g. "macos_source_survey_completed onboardingSource=Google".
    QStringList eventLines()
    {
        QStringList out;
        for (const auto& e : analytics.events()) {
            QString line = e.name;
            if (e.properties.contains(QStringLiteral("step")))
                line += QStringLiteral(" ") + e.properties.value(QStringLiteral("step")).toString();
            for (auto it = e.userProperties.begin(); it != e.userProperties.end(); ++it)
                line += QStringLiteral(" ") + it.key() + QStringLiteral("=") + it.value().toString();
            out << line;
        }
        return out;
    }
    // The view model is busy until the flow has moved on to `step`.
    void waitForStep(int step)
    {
        // On a timeout, the failure message shows the step that was reached.
        ASSERT_TRUE(pump([&] { return coordinator->currentStep() == step; }, 100))
            << coordinator->currentStep();
        EXPECT_FALSE(model->isUploading());
    }

    std::unique_ptr<AppFileManager> files;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<OnboardingPreferences> onboarding;
    std::unique_ptr<UploadRetryManager> retries;
    std::unique_ptr<OnboardingViewModel> model;
    std::unique_ptr<OnboardingVisualCoordinator> coordinator;
};

TEST_F(OnboardingFlowTest, FreshProfileWalksToThePracticeStepsAndBack)
{
    ASSERT_EQ(coordinator->currentStep(), 0);
    coordinator->nextStep();
    // One step forward is written at once.
    EXPECT_EQ(onboardingFile(), QStringLiteral(R"({"currentStep":1,"hasCompletedOnboarding":false})"));

    // The style pages end: position 2, neither saved nor reported.
    coordinator->finishPersonalization();
    EXPECT_EQ(coordinator->currentStep(), 2);
    // The coordinator is at 2, but the file keeps 1.
    EXPECT_EQ(onboarding->currentStep(), 1);
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("macos_onboarding_step 1")});

    // Use case: saved before the request goes out, written to the row, then the flow moves on.
    const QString useCase = QStringLiteral("Prompting AI (e.g. Cursor, ChatGPT)");
    model->setSelectedUseCase(useCase);
    model->continueWithUseCase(coordinator.get());
    // Busy straight away: the request is in flight.
    EXPECT_TRUE(model->isUploading());
    // Already on disk while the upload is still pending.
    EXPECT_EQ(fileJson(QStringLiteral("preferences.json"))["selectedUseCase"], useCase.toStdString());
    EXPECT_EQ(coordinator->currentStep(), 2) << "Next waits for the upload";
    waitForStep(3);
    EXPECT_EQ(userRow(aliceId)["onboarding_use_case"], useCase.toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully uploaded onboarding_use_case: ") + useCase));

    // Source: the analytics report goes first, with the answer as a user property.
    model->setSelectedSource(QStringLiteral("Friend/Colleague"));
    // Only the last selection counts; just "Google" is reported and written.
    model->setSelectedSource(QStringLiteral("Google"));
    model->continueWithSource(coordinator.get());
    waitForStep(4);
    EXPECT_EQ(userRow(aliceId)["onboarding_source"], "Google");

    // Privacy Mode goes out as a JSON bool.
    model->setLocalPrivacyMode(true);
    model->continueWithPrivacyMode(coordinator.get());
    waitForStep(5);
    EXPECT_EQ(lastBody(users, QStringLiteral("PATCH")), Json({{"onboarding_privacy_mode", true}}));
    EXPECT_EQ(userRow(aliceId)["onboarding_privacy_mode"], "true");
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully uploaded onboarding_privacy_mode: true")));

    // Four steps from 5 take the flow to 9, each one saved and reported.
    for (int i = 0; i < 4; ++i)
        coordinator->nextStep(); // permissions, microphone, shortcut, languages
    EXPECT_EQ(coordinator->currentStep(), 9);
    EXPECT_EQ(onboardingFile(), QStringLiteral(R"({"currentStep":9,"hasCompletedOnboarding":false})"));

    // Ten steps back stop at 1; each step from 8 down to 1 is saved and reported.
    for (int i = 0; i < 10; ++i)
        coordinator->previousStep(); // never below the style pages
    EXPECT_EQ(coordinator->currentStep(), 1);
    EXPECT_EQ(onboardingFile(), QStringLiteral(R"({"currentStep":1,"hasCompletedOnboarding":false})"));

    // Going forward there is no step 2 event, since finishing the style pages is not reported.
    // Going back, step 2 is reported like the others. The survey event comes before step 4.
    EXPECT_EQ(eventLines(),
              (QStringList{"macos_onboarding_step 1", "macos_onboarding_step 3",
                           "macos_source_survey_completed onboardingSource=Google", "macos_onboarding_step 4",
                           "macos_onboarding_step 5", "macos_onboarding_step 6", "macos_onboarding_step 7",
                           "macos_onboarding_step 8", "macos_onboarding_step 9", "macos_onboarding_step 8",
                           "macos_onboarding_step 7", "macos_onboarding_step 6", "macos_onboarding_step 5",
                           "macos_onboarding_step 4", "macos_onboarding_step 3", "macos_onboarding_step 2",
                           "macos_onboarding_step 1"}));
    const Json prefs = fileJson(QStringLiteral("preferences.json"));
    EXPECT_EQ(prefs["selectedUseCase"], useCase.toStdString());
    EXPECT_EQ(prefs["selectedSource"], "Google");
    EXPECT_EQ(prefs["privacyMode"], true);
    // One PATCH per answer: use case, source and privacy mode.
    EXPECT_EQ(requestCount(users, QStringLiteral("PATCH")), 3);
    EXPECT_FALSE(retries->isPending(QStringLiteral("onboarding_use_case")));

    // A restart resumes at the saved position with the answers preselected.
    OnboardingVisualCoordinator again(*onboarding, analytics);
    EXPECT_EQ(again.currentStep(), 1);
    OnboardingViewModel reread(*preferences, *session, *retries, reporter, analytics);
    EXPECT_EQ(reread.selectedUseCase(), useCase);
    EXPECT_EQ(reread.selectedSource(), QStringLiteral("Google"));
}

TEST_F(OnboardingFlowTest, FailingUsersWriteKeepsNextDisabledThroughTheRetriesThenQueuesAndMovesOn)
{
    coordinator->nextStep();
    coordinator->finishPersonalization();
    // Every PATCH to users now fails with status 500.
    standin.setFault(fault(users, QStringLiteral("PATCH"), 500));
    model->setSelectedUseCase(QStringLiteral("Writing emails"));
    model->continueWithUseCase(coordinator.get());

    // Three attempts, 2 s and 4 s apart on the clock: busy the whole time.
    const qint64 started = clock.elapsedMs();
    bool busyThroughout = true;
    // Polled with a limit of 250, checking on each pass whether the model is still busy.
    ASSERT_TRUE(pump(
        [&] {
            if (coordinator->currentStep() == 3) return true;
            busyThroughout = busyThroughout && model->isUploading();
            return false;
        },
        250));
    EXPECT_TRUE(busyThroughout);
    // At least the two waits between the three attempts: 2 s + 4 s = 6000 ms.
    EXPECT_GE(clock.elapsedMs() - started, 6000);
    EXPECT_EQ(requestCount(users, QStringLiteral("PATCH")), 3);
    EXPECT_FALSE(model->isUploading());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to upload onboarding_use_case after all retries: ")));
    ASSERT_FALSE(reporter.messages().isEmpty());
    EXPECT_TRUE(reporter.messages().last().startsWith(
        QStringLiteral("Onboarding upload failed - onboarding_use_case: ")));
    // After the last attempt fails, the answer is left in the retry queue.
    EXPECT_TRUE(retries->isPending(QStringLiteral("onboarding_use_case")));
    EXPECT_EQ(fileJson(QStringLiteral("preferences.json"))["selectedUseCase"], "Writing emails");

    // The backend is back: the queue writes the answer on its next pass.
    standin.clearFaults();
    // Once faults are cleared, the queue's next pass writes the row within the limit of 5000.
    ASSERT_TRUE(pump([&] { return !retries->isPending(QStringLiteral("onboarding_use_case")); }, 5000));
    EXPECT_EQ(userRow(aliceId)["onboarding_use_case"], "Writing emails");
}

TEST_F(OnboardingFlowTest, BadBackendRepliesAreQueuedAndTheFlowMovesOn)
{
    struct Case
    {
        const char* name;
        StandinProcess::Fault fault;
    };
    // The same users PATCH fails three ways: an error status, a malformed reply, or a dropped
    // connection.
    auto unauthorized = fault(users, QStringLiteral("PATCH"), 401);
    auto malformed = fault(users, QStringLiteral("PATCH"));
    malformed.malformed = true;
    auto dropped = fault(users, QStringLiteral("PATCH"));
    dropped.drop = true;
    const Case cases[] = {{"401", unauthorized}, {"malformed", malformed}, {"dropped", dropped}};
    coordinator->nextStep();
    coordinator->finishPersonalization();
    // Now on step 3, the source survey, for every case.
    coordinator->nextStep(); // the source survey
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.setFault(c.fault);
        // Each case sends its own name as the answer, so each upload carries a different value.
        model->setSelectedSource(QString::fromLatin1(c.name));
        model->continueWithSource(coordinator.get());
        waitForStep(4);
        EXPECT_TRUE(retries->isPending(QStringLiteral("onboarding_source")));
        standin.clearFaults();
        // Back to step 3, so the next case starts from the survey again.
        coordinator->previousStep();
    }
}

TEST_F(OnboardingFlowTest, NobodySignedInStillSavesLocallyQueuesAndMovesOn)
{
    // The session is ended and no user is set, so the upload cannot find a user.
    run(session->endSession());
    session->setCurrentUser(std::nullopt);
    coordinator->nextStep();
    coordinator->finishPersonalization();
    model->setSelectedUseCase(QStringLiteral("Writing emails"));
    model->continueWithUseCase(coordinator.get());
    waitForStep(3);
    // That reason is the logged error, but the answer is still saved locally and queued, and the
    // flow still moves on.
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to upload onboarding_use_case after all retries: No "
                                            "current user found when updating onboarding_use_case")));
    EXPECT_TRUE(retries->isPending(QStringLiteral("onboarding_use_case")));
    EXPECT_EQ(fileJson(QStringLiteral("preferences.json"))["selectedUseCase"], "Writing emails");
}

} // namespace
