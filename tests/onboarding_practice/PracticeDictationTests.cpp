// Practice dictations through the real controller, recorder, clients and result stage on the sim
// platform and the stand-in: the practice steps' handlers drive the hotkey, the frontmost
// application is our own window, and only the e-mail step's title makes a dictation an e-mail one.
#include "DictationFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "ui/onboarding/practice/FirstDictationViewModel.h"
#include "ui/onboarding/practice/PracticeDictation.h"
#include "ui/onboarding/practice/PracticeStepServices.h"

#include <QWindow>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// What the application does for the practice steps, over the fixture's controller.
class PipelinePractice final : public PracticeDictation
{
public:
    explicit PipelinePractice(TranscriptionPipeline*& pipeline) : m_pipeline(pipeline) {}
    void startRecording() override { m_pipeline->startRecording(); }
    void stopRecording() override { m_pipeline->stopRecording(); }
    void makeNotchControllerIfNeeded() override {}
    void reinstallNotchHandlers() override {}

private:
    TranscriptionPipeline*& m_pipeline;
};

class PracticeDictationTest : public DictationTest
{
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        if (HasFatalFailure()) return;
        window.setTitle(QStringLiteral("TarrowMac"));
        // The same controller, whose dictation target is our own window, read when it starts.
        ToastFunction toast = [this](const ToastRequest& t) { shown.push_back(t); };
        TranscriptionPipeline::Services deps{
            *recording,
            *result,
            services->transcriptionProcessor(),
            services->commandProcessor(),
            services->defaultProcessor(),
            *saver,
            *preferences,
            *session,
            analytics,
            clock,
            toast,
            [](TranscriptionPipeline::Sound) {},
            {},
            [this]() -> QCoro::Task<std::optional<AppInfo>> {
                AppInfo self;
                self.appName = QStringLiteral("TarrowMac");
                self.bundleId = QStringLiteral("com.tarrow.TarrowMac");
                self.windowTitle = window.title();
                co_return self;
            },
            []() -> QCoro::Task<std::optional<AppInfo>> { co_return std::nullopt; },
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            []() -> QCoro::Task<std::pair<QString, QString>> { co_return std::pair<QString, QString>{}; }};
        monitor->setController(nullptr);
        pipeline = std::make_unique<TranscriptionPipeline>(deps, TranscriptionPipeline::Hooks{});
        QObject::connect(pipeline.get(), &TranscriptionPipeline::statusChanged, pipeline.get(),
                         [this] { statuses << pipeline->status().description(); });
        monitor->setController(pipeline.get());
        current = pipeline.get();
        hotkeys = currentHotkeys(preferences->preferences());
        preferences->update([](Preferences& p) { p.referralEmailSignatureEnabled = true; });
        stepServices =
            std::make_unique<PracticeStepServices>(*preferences, *monitor, notifications, practice);
    }
    void TearDown() override
    {
        stepServices.reset();
        DictationTest::TearDown();
    }
    std::unique_ptr<FirstDictationViewModel> step(bool email)
    {
        auto model = std::make_unique<FirstDictationViewModel>();
        model->setServices(stepServices.get());
        model->stepAppeared(email, &window);
        return model;
    }

    QWindow window;
    NotificationCenter notifications;
    TranscriptionPipeline* current = nullptr;
    PipelinePractice practice{current};
    std::unique_ptr<PracticeStepServices> stepServices;
};

TEST_F(PracticeDictationTest, EmailStepDictatesAsEmailAndTheNotesStepDoesNot)
{
    auto email = step(true);
    EXPECT_EQ(window.title(), "New Email Composition");
    hold(Fn, 1000);
    ASSERT_TRUE(settle());
    // An e-mail dictation is styled as an e-mail and carries the signature the result stage adds
    // for e-mail applications.
    EXPECT_TRUE(field.text.contains("Hello world.")) << field.text.toStdString();
    EXPECT_TRUE(field.text.contains("Sent with Tarrow")) << field.text.toStdString();

    email.reset(); // Next: the e-mail step leaves, the notes step shows
    auto notes = step(false);
    EXPECT_EQ(window.title(), "TarrowMac");
    field.text.clear();
    hold(Fn, 1000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), "Hello world. ");
    EXPECT_TRUE(toastTitles().isEmpty()) << toastTitles().join(", ").toStdString();
}

TEST_F(PracticeDictationTest, RefusedDictationShowsThePipelinesToastAndTheStepStaysUsable)
{
    auto notes = step(false);
    standin.setFault(fault(QStringLiteral("/environments/production/predict"), "POST", 500));
    hold(Fn, 700);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(field.text.isEmpty());
    EXPECT_TRUE(toastTitled("Transcription Error (Your Recording is Saved)"))
        << toastTitles().join(", ").toStdString();

    // The step's handlers are still in place: the next hold dictates.
    standin.clearFaults();
    scriptStyler();
    shown.clear();
    hold(Fn, 1000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(field.text.toStdString(), "Hello world. ");
}

} // namespace
