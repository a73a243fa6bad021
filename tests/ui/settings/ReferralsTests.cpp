// The referrals model against the stand-in: strict records, the invite checks in order with their
// toasts and no request on bad input, the cool-down on the virtual clock, the link and the copy.
#include "SettingsFixture.h"

#include "models/JsonReader.h"
#include "platform/pasteboard/sim/SimPasteboard.h"
#include "ui/settings/ReferralsViewModel.h"

using namespace tarrow;
using namespace tarrow::test;

namespace {

// Builds a ReferralsViewModel over the fixture's session, preferences and virtual clock, and
// collects its toasts. Unless realInvites is set, it records invites instead of sending them.
class Referrals : public SettingsTest
{
protected:
    std::unique_ptr<ReferralsViewModel> makeReferrals(bool realInvites = false, bool offline = false)
    {
        ReferralServices services{*session,
                                  *prefs,
                                  pasteboard,
                                  clock,
                                  QStringLiteral("https://tarrow.test"),
                                  [this](const ToastRequest& t) { toasts.push_back(t); },
                                  {},
                                  offline};
        if (!realInvites)
            services.sendEmailInvite = [this](QString email) -> QCoro::Task<std::optional<QString>> {
                sent << email;
                co_return inviteAnswer;
            };
        return std::make_unique<ReferralsViewModel>(services);
    }
    void signInAlice()
    {
        // Signs in, then fetches the user record, so the session knows Alice's referral code and
        // address.
        signIn();
        run(session->fetchUser(QUuid(aliceId)));
    }
    QString lastToast()
    {
        // Joins title and description with " / " so a case can be checked as one string; it is
        // empty when no toast came.
        return toasts.empty() ? QString() : toasts.back().title + " / " + toasts.back().description;
    }

    SimPasteboard pasteboard;
    QStringList sent;
    // Success by default; AFailedInviteKeepsTheFieldAndStartsNoCooldown clears it.
    std::optional<QString> inviteAnswer = QStringLiteral("ok");
};

TEST(ReferralRecords, OneBadRecordFailsTheWholeReply)
{
    const tarrow::Json good = {{"user_id", "22222222-2222-4222-8222-222222222222"},
                               {"first_name", "Bob"},
                               {"last_name", "Baker"},
                               {"email", nullptr}};
    // A null email decodes as an empty optional and is left out when the record is written back.
    const auto list = ReferralData::listFromJson(tarrow::Json::array({good}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].email.has_value());
    EXPECT_FALSE(list[0].toJson().contains("email"));

    // Each of the three required fields, when missing from the second record, makes the whole list
    // throw rather than skip that record.
    for (const char* drop : {"user_id", "first_name", "last_name"}) {
        tarrow::Json bad = good;
        bad.erase(drop);
        EXPECT_THROW(ReferralData::listFromJson(tarrow::Json::array({good, bad})), DecodeError) << drop;
    }
    tarrow::Json notUuid = good;
    notUuid["user_id"] = "bob";
    EXPECT_THROW(ReferralData::listFromJson(tarrow::Json::array({notUuid})), DecodeError);
    // A bare object where the array should be is rejected as well.
    EXPECT_THROW(ReferralData::listFromJson(tarrow::Json::object()), DecodeError);
}

TEST(ReferralEmailPattern, WholeFieldMustMatch)
{
    for (const char* ok : {"a@b.co", "first.last+tag@mail.example.org", "A%B@X-Y.io"})
        EXPECT_TRUE(ReferralsViewModel::isValidEmail(QString::fromUtf8(ok))) << ok;
    // Only blanks, a one-letter last part, no dot, a space inside, a trailing newline, or extra
    // text around a valid address: each fails, so the pattern has to cover the whole string.
    for (const char* bad :
         {"   ", "a@b.c", "a@bco", "a b@c.de", "@b.co", "a@b.co\n", " a@b.co", "x a@b.co y", "a@b.co.*"})
        EXPECT_FALSE(ReferralsViewModel::isValidEmail(QString::fromUtf8(bad))) << bad;
}

TEST_F(Referrals, LinkFollowsTheSignedInUsersReferralCode)
{
    // The app makes the model at start-up, before the user's record has been fetched.
    auto model = makeReferrals();
    // Before the user is fetched the code part is empty, so the link ends in "?ref=".
    EXPECT_EQ(model->urlReferralCode(), QStringLiteral("https://tarrow.test/?ref="));
    int changes = 0;
    QObject::connect(model.get(), &ReferralsViewModel::urlReferralCodeChanged, [&changes] { ++changes; });
    signInAlice();
    // At least one change, not exactly one: the signal may fire more than once while the user
    // signs in and is fetched.
    EXPECT_GE(changes, 1) << "the page is not told";
    EXPECT_EQ(model->urlReferralCode(), QStringLiteral("https://tarrow.test/?ref=ALICE2026"));
    model->copyToClipboard(model->urlReferralCode());
    turn();
    EXPECT_EQ(pasteboard.string(), QStringLiteral("https://tarrow.test/?ref=ALICE2026"));
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Copied to clipboard / ")));
}

TEST_F(Referrals, LoadsTheListAndKeepsItOnAMalformedReply)
{
    auto none = makeReferrals();
    // Clears the request log so requestCount sees only this fetch.
    standin.clearLog();
    run(none->fetchReferrals());
    EXPECT_EQ(requestCount(QStringLiteral("/rest/v1/rpc/get_user_referrals")), 0) << "asked while signed out";

    signInAlice();
    auto model = makeReferrals();
    run(model->fetchReferrals());
    ASSERT_EQ(model->totalReferrals(), 2);
    EXPECT_EQ(model->referrals()[0].firstName, QStringLiteral("Bob"));
    EXPECT_FALSE(model->referrals()[1].email.has_value()) << "the referred user without an address";
    // The referrer id is sent upper-cased.
    EXPECT_EQ(lastBody(QStringLiteral("/rest/v1/rpc/get_user_referrals"), QStringLiteral("POST")),
              (Json{{"referrer_user_id", aliceId.toUpper().toStdString()}}));

    // A 200 reply whose only record lacks last_name. Decoding fails, so the two referrals loaded
    // before stay and the error line is logged.
    auto f = fault(QStringLiteral("/rest/v1/rpc/get_user_referrals"), {}, 200);
    f.body = Json::array({Json{{"user_id", aliceId.toStdString()}, {"first_name", "X"}}});
    standin.setFault(f);
    log.clear();
    run(model->fetchReferrals());
    EXPECT_EQ(model->totalReferrals(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching referrals: ")));
}

TEST_F(Referrals, InviteChecksRunInOrderAndBadInputSendsNothing)
{
    signInAlice();
    auto model = makeReferrals();
    struct Case
    {
        const char* typed;
        const char* toast;
    };
    // The checks run in this order: empty, then pattern, then own address. "   " is not treated as
    // empty, and the own-address check ignores case.
    const Case cases[] = {
        {"", "Empty Email / Please enter an email address"},
        {"   ", "Invalid Email / Please enter a valid email address"},
        {"eve@example.com\n", "Invalid Email / Please enter a valid email address"},
        {"ALICE@Example.com", "Can't Invite Yourself / You cannot send an invite to your own email"},
    };
    for (const Case& c : cases) {
        model->setInviteEmail(QString::fromUtf8(c.typed));
        model->sendInvite();
        turn();
        EXPECT_EQ(lastToast(), QString::fromUtf8(c.toast)) << c.typed;
        // Every validation toast lasts 2 seconds.
        EXPECT_DOUBLE_EQ(toasts.back().seconds, 2.0);
        EXPECT_FALSE(model->isSendingInvite());
    }
    EXPECT_TRUE(sent.isEmpty());

    model->setInviteEmail(QStringLiteral("Eve@Example.com"));
    model->sendInvite();
    turn();
    // The address is sent with its case kept as typed, and on success the field is cleared.
    EXPECT_EQ(sent, QStringList{QStringLiteral("Eve@Example.com")}) << "sent as typed";
    EXPECT_EQ(lastToast(), QStringLiteral("Invite Sent! / Email invite sent successfully"));
    EXPECT_TRUE(model->inviteEmail().isEmpty());
}

TEST_F(Referrals, CooldownCountsOnTheClockAndRoundsUp)
{
    auto model = makeReferrals();
    model->setInviteEmail(QStringLiteral("eve@example.com"));
    model->sendInvite();
    turn();
    // The first invite went out at t=0 with a 7 s wait, rounded up. At 0.5 s, 6.5 s remain and
    // show as 7. At 6.5 s, 0.5 s remain and show as 1.
    const std::pair<qint64, const char*> steps[] = {
        {500, "Please wait 7 seconds before sending another invite"},
        {6000, "Please wait 1 seconds before sending another invite"},
    };
    for (const auto& [ms, text] : steps) {
        clock.advance(ms);
        model->setInviteEmail(QStringLiteral("zed@example.com"));
        model->sendInvite();
        turn();
        EXPECT_EQ(toasts.back().title, QStringLiteral("Too Fast"));
        EXPECT_EQ(toasts.back().description, QString::fromUtf8(text));
    }
    clock.advance(500); // 7.0 s
    model->sendInvite();
    turn();
    EXPECT_EQ(sent.size(), 2);

    // The clock set back: the wait grows past 7.
    clock.setNow(clock.now().addSecs(-5));
    model->setInviteEmail(QStringLiteral("amy@example.com"));
    model->sendInvite();
    turn();
    EXPECT_EQ(toasts.back().description,
              QStringLiteral("Please wait 12 seconds before sending another invite"));
}

TEST_F(Referrals, AFailedInviteKeepsTheFieldAndStartsNoCooldown)
{
    auto model = makeReferrals();
    inviteAnswer.reset();
    model->setInviteEmail(QStringLiteral("eve@example.com"));
    model->sendInvite();
    turn();
    EXPECT_EQ(lastToast(), QStringLiteral("Failed / Unable to send email invite"));
    EXPECT_EQ(model->inviteEmail(), QStringLiteral("eve@example.com"));
    inviteAnswer = QStringLiteral("ok");
    model->sendInvite();
    turn();
    // The failed attempt started no cooldown, so the retry goes out at once and both attempts are
    // recorded.
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(Referrals, RealInviteReachesTheWebApiAsTyped)
{
    // Points the model's own invite sender at the web API path of the StandinProcess; the variable
    // is unset again at the end of the test.
    qputenv("TARROW_WEB_API_URL", standin.baseUrl().toString().toUtf8() + "/api/v1");
    signInAlice();
    auto model = makeReferrals(true);
    model->setInviteEmail(QStringLiteral("Eve@Example.com"));
    model->sendInvite();
    EXPECT_TRUE(model->isSendingInvite());
    ASSERT_TRUE(pump([&] { return !model->isSendingInvite(); }, 0));
    EXPECT_EQ(lastBody(QStringLiteral("/api/v1/referrals/send-email-invite"), QStringLiteral("POST")),
              (Json{{"email", "Eve@Example.com"}}));
    qunsetenv("TARROW_WEB_API_URL");
}

// Offline no mail goes out: the invitation is not attempted and never reported as sent.
TEST_F(Referrals, OfflineAnInviteSaysItNeedsTheHostedService)
{
    signInAlice();
    // offline is true while the recording sender is still installed, so an empty sent list shows
    // the sender was never called.
    auto model = makeReferrals(false, true);
    model->setInviteEmail(QStringLiteral("eve@example.com"));
    model->sendInvite();
    turn();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(model->isSendingInvite());
    EXPECT_EQ(lastToast(),
              QStringLiteral("Not available offline / Invitations need the hosted service: Tarrow "
                             "is running offline and sends no e-mail. Share your referral link "
                             "instead."));
    EXPECT_EQ(model->inviteEmail(), QStringLiteral("eve@example.com"));
}

TEST_F(Referrals, SignatureSwitchSavesOnEverySet)
{
    auto model = makeReferrals();
    model->setIsEmailFooterEnabled(true);
    EXPECT_EQ(stored()["referralEmailSignatureEnabled"], true);
    ASSERT_TRUE(removePreferencesFile());
    // Every set writes the file even when the value does not change: after the file is removed,
    // setting true again recreates it.
    model->setIsEmailFooterEnabled(true);
    EXPECT_EQ(stored()["referralEmailSignatureEnabled"], true);
}

} // namespace
