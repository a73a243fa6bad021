// The bug-report form: when Submit is enabled, the body it sends and how a failure reads.
#include "DashboardFixture.h"
#include "models/JsonReader.h"
#include "platform/foundation/Errors.h"
#include "support/TestHelpers.h"
#include "ui/dashboard/BugReportViewModel.h"
#include "ui/dashboard/ChangelogViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Gives each test a bug-report model whose sender is a scripted coroutine, so what is sent, when
// the reply comes and whether it fails are all under the test's control.
class BugReportTest : public DashboardTest
{
protected:
    // The fixed operating-system text comes back unchanged as "osVersion" in every sent body.
    std::unique_ptr<BugReportViewModel> make()
    {
        return std::make_unique<BugReportViewModel>(
            *session,
            [this](QString name, Json body) -> QCoro::Task<> {
                // The call is recorded before any waiting or throwing, so calls counts attempts,
                // including ones that hang or fail.
                calls.push_back({name, body});
                // While holdReply is set, the send sleeps on the virtual clock in 100 ms steps.
                // The reply therefore arrives only after the test clears the flag, advances the
                // clock and pumps events.
                while (holdReply)
                    co_await clock.sleep(100);
                if (failWith) throw RuntimeError(*failWith);
            },
            QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    }

    std::vector<std::pair<QString, Json>> calls;
    bool holdReply = false;
    std::optional<QString> failWith;
};

// Three blanks count as a description, so only the missing severity keeps Submit disabled. A
// submit while disabled sends nothing. Severities must match one of the four capitalised names
// exactly, so "high" is refused.
TEST_F(BugReportTest, SubmitNeedsADescriptionAndASeverity)
{
    auto model = make();
    EXPECT_TRUE(model->isDisabled());
    model->setDescription(QStringLiteral("   "));
    EXPECT_TRUE(model->isDisabled()) << "a description alone";
    model->submitBugReport();
    EXPECT_TRUE(calls.empty());

    model->setSeverity(QStringLiteral("high"));
    EXPECT_TRUE(model->severity().isEmpty()) << "only the four raw values make a severity";
    model->setSeverity(QStringLiteral("High"));
    EXPECT_FALSE(model->isDisabled()) << "blanks count as a description";
    EXPECT_EQ(model->severities(), (QStringList{QStringLiteral("Low"), QStringLiteral("Medium"),
                                                QStringLiteral("High"), QStringLiteral("Critical")}));
}

// Bodies are compared as dumped text, so key order matters. userId appears only when signed in,
// and userEmail only when an email is also known. The id given in lower case to signIn is expected
// in upper case in the body.
TEST_F(BugReportTest, BodyKeysInOrderOptionalsOnlyWhenKnown)
{
    struct Case
    {
        bool signedIn;
        std::optional<QString> email;
        std::string expected;
    };
    const std::vector<Case> cases{
        {false, std::nullopt,
         R"j({"description":"It froze","steps":"","severity":"High","appVersion":"1.4.2","osVersion":"Debian GNU/Linux 12 (bookworm)"})j"},
        {true, std::nullopt,
         R"j({"description":"It froze","steps":"","severity":"High","userId":"11111111-AAAA-4111-8111-111111111111","appVersion":"1.4.2","osVersion":"Debian GNU/Linux 12 (bookworm)"})j"},
        {true, QStringLiteral("alice@example.com"),
         R"j({"description":"It froze","steps":"","severity":"High","userId":"11111111-AAAA-4111-8111-111111111111","userEmail":"alice@example.com","appVersion":"1.4.2","osVersion":"Debian GNU/Linux 12 (bookworm)"})j"},
    };
    for (const auto& c : cases) {
        // The session is set before the model is built in each iteration, so every case starts
        // from its own sign-in state.
        if (c.signedIn)
            signIn(1, std::nullopt, c.email);
        else
            session->setCurrentUser(std::nullopt);
        // The fixture lives across the loop, so earlier iterations' calls are dropped here and the
        // count of one holds per case.
        calls.clear();
        auto model = make();
        model->setDescription(QStringLiteral("It froze"));
        model->setSeverity(QStringLiteral("High"));
        model->submitBugReport();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, QStringLiteral("submit-bug-report"));
        EXPECT_EQ(calls[0].second.dump(), c.expected);
        EXPECT_TRUE(model->showSuccess());
        EXPECT_FALSE(model->bugReport().userId.has_value()) << "the form keeps only what was typed";
    }
}

// holdReply keeps the first send suspended, so the second submit arrives while submitting and is
// dropped. Advancing 100 ms wakes the sleep, and pump lets the coroutine resume and throw. The
// error text is the thrown message after "Failed to submit: ".
TEST_F(BugReportTest, FailureIsShownAndASecondSubmitClearsItWhileDoubleClicksSendOnce)
{
    auto model = make();
    model->setDescription(QStringLiteral("Crash"));
    model->setSeverity(QStringLiteral("Critical"));
    failWith = QStringLiteral("The network connection was lost.");
    holdReply = true;
    model->submitBugReport();
    model->submitBugReport();
    EXPECT_EQ(calls.size(), 1u) << "Submit is ignored while submitting";
    EXPECT_TRUE(model->isSubmitting());

    holdReply = false;
    clock.advance(100);
    pump();
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_EQ(model->submissionError(), QStringLiteral("Failed to submit: The network connection was lost."));
    EXPECT_FALSE(model->showSuccess());
    EXPECT_EQ(model->description(), QStringLiteral("Crash")) << "the form stays filled in";

    failWith.reset();
    holdReply = true;
    // The error is cleared synchronously when the new submit starts, before its reply is released
    // below.
    model->submitBugReport();
    EXPECT_TRUE(model->submissionError().isEmpty()) << "cleared at once";
    holdReply = false;
    clock.advance(100);
    pump();
    EXPECT_TRUE(model->showSuccess());
    EXPECT_EQ(calls.size(), 2u);
}

// "steps" is required even when empty: without it decoding throws DecodeError. userId may be
// missing.
TEST_F(BugReportTest, TheBodyDecodesBackWithOptionalsMissing)
{
    const BugReportModel m =
        BugReportModel::fromJson(Json::parse(R"({"description":"d","steps":"","severity":"Low"})"));
    EXPECT_EQ(m.severity, QStringLiteral("Low"));
    EXPECT_FALSE(m.userId.has_value());
    EXPECT_THROW(BugReportModel::fromJson(Json::parse(R"({"description":"d","severity":"Low"})")),
                 DecodeError);
}

using ChangelogCardTest = DashboardTest;

// The card is an empty QML item; the alert controller is only checked for whether something is
// presented. Marking 1.0.0 first makes the later change to 1.4.2 observable.
TEST_F(ChangelogCardTest, ClosingMarksTheRunningVersionSeenAndDismisses)
{
    QQmlEngine engine;
    QQmlComponent card(&engine);
    card.setData("import QtQuick; Item {}", QUrl());
    changelog->markVersionAsSeen(QStringLiteral("1.0.0"));
    pump();

    // The heading is "Version " followed by the version passed in. entries is empty because no
    // changelog entries were set.
    ChangelogViewModel model(*changelog, *alerts, QStringLiteral("1.4.2"));
    EXPECT_EQ(model.versionLine(), QStringLiteral("Version 1.4.2"));
    EXPECT_TRUE(model.entries().isEmpty());
    alerts->present(&card);
    model.closeChangelog();
    pump();
    EXPECT_EQ(changelog->lastSeenVersion(), QStringLiteral("1.4.2"));
    EXPECT_FALSE(alerts->isPresented());

    // A build without a version marks nothing but still closes.
    ChangelogViewModel unversioned(*changelog, *alerts, QString());
    changelog->markVersionAsSeen(QStringLiteral("1.0.0"));
    alerts->present(&card);
    unversioned.closeChangelog();
    EXPECT_EQ(changelog->lastSeenVersion(), QStringLiteral("1.0.0"));
    EXPECT_TRUE(unversioned.versionLine().isEmpty());
    EXPECT_FALSE(alerts->isPresented());
}

} // namespace
