/*
 * Runs the referrals settings page. It keeps the referral link in step with the signed-in user,
 * mirrors the email-footer preference, fetches the referral list over a backend RPC, and validates
 * and sends invites. Both network paths are fire-and-forget coroutines, each holding a QPointer so
 * that a model destroyed during an await is not touched after resuming. sendInvite checks offline
 * mode, emptiness, format, self-invite and cooldown in that order. runInvite then clears the
 * sending flag and reports through a toast.
 */
#include "ui/settings/ReferralsViewModel.h"

#include "desktop/RichText.h"

#include "account/SessionManager.h"
#include "account/VercelRequests.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Logger.h"
#include "platform/pasteboard/Pasteboard.h"
#include "preferences/UserPreferences.h"

#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace tarrow {

const QString ReferralsViewModel::emailPattern =
    QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");

ReferralsViewModel::ReferralsViewModel(ReferralServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Seeded now; later user changes refresh it through the connection below.
    updateUrl();
    // Made at start-up, usually before the user's record (and its code) has arrived.
    connect(&m_services.session, &SessionManager::currentUserChanged, this, &ReferralsViewModel::updateUrl);
    m_footer = m_services.preferences.preferences().referralEmailSignatureEnabled;
    // A sender that is already set is kept. Otherwise the default calls the hosted endpoint,
    // capturing the session rather than this model.
    if (!m_services.sendEmailInvite) {
        SessionManager* session = &m_services.session;
        m_services.sendEmailInvite = [session](QString email) {
            return VercelRequests::sendEmailInvite(std::move(email), *session);
        };
    }
}

void ReferralsViewModel::updateUrl()
{
    QString code;
    // No user, or a user without a referral code, both give an empty code to the address builder.
    if (const auto& user = m_services.session.currentUser()) code = user->referralCode.value_or(QString());
    const QString url = RichText::referralAddress(m_services.websiteRoot, code);
    // Only a real change of the address emits, so repeated user updates stay quiet.
    if (url == m_url) return;
    m_url = url;
    Q_EMIT urlReferralCodeChanged();
}

void ReferralsViewModel::setIsEmailFooterEnabled(bool on)
{
    // Every set saves, even an unchanged value; only the signal depends on an actual change.
    const bool changed = m_footer != on;
    m_footer = on;
    if (changed) Q_EMIT isEmailFooterEnabledChanged();
    m_services.preferences.update([on](Preferences& p) { p.referralEmailSignatureEnabled = on; });
    m_services.preferences.savePreferences();
}

void ReferralsViewModel::setInviteEmail(const QString& email)
{
    if (m_inviteEmail == email) return;
    m_inviteEmail = email;
    Q_EMIT inviteEmailChanged();
}

void ReferralsViewModel::setSending(bool on)
{
    if (m_sending == on) return;
    m_sending = on;
    Q_EMIT isSendingInviteChanged();
}

QVariantList ReferralsViewModel::referralsVariant() const
{
    QVariantList list;
    for (const ReferralData& r : m_referrals)
        list.append(r.toVariant());
    return list;
}

void ReferralsViewModel::toast(const QString& title, const QString& text, ToastKind kind)
{
    queueToast(m_services.toast, {title, text, kind, toastSeconds});
}

bool ReferralsViewModel::isValidEmail(const QString& text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(emailPattern));
    return re.match(text).hasMatch();
}

void ReferralsViewModel::startFetchReferrals()
{
    // The task is discarded; the coroutine runs on its own and reports through fetchFinished.
    [[maybe_unused]] auto task = fetchReferrals();
}

QCoro::Task<> ReferralsViewModel::fetchReferrals()
{
    // Taken before any await, so the resumed code can tell whether this model was destroyed in the
    // meantime.
    QPointer<ReferralsViewModel> self(this);
    SessionManager& session = m_services.session;
    if (!session.currentUser()) {
        // Signed out: nothing to ask for; the list stays.
        Q_EMIT fetchFinished();
        co_return;
    }
    Json params = Json::object();
    params["referrer_user_id"] = json::uuidString(session.currentUser()->id);
    const QString name = QStringLiteral("get_user_referrals");
    std::optional<std::vector<ReferralData>> list;
    // A failed RPC or any bad record leaves list empty, so the old referrals are kept and only
    // fetchFinished fires.
    try {
        const Json reply = co_await session.backend().rpc(name, params);
        list = ReferralData::listFromJson(reply);
    } catch (const std::exception& e) {
        tlog(QStringLiteral("Error fetching referrals: ") + QString::fromUtf8(e.what()));
    }
    // A destroyed model must not be touched after the await, so neither signal fires.
    if (!self) co_return;
    if (list) {
        m_referrals = std::move(*list);
        Q_EMIT referralsChanged();
    }
    Q_EMIT fetchFinished();
}

void ReferralsViewModel::sendInvite()
{
    if (m_services.offline) {
        // Nothing could be sent, so nothing may say it was.
        toast(QStringLiteral("Not available offline"),
              QStringLiteral("Invitations need the hosted service: Tarrow is running offline and sends no "
                             "e-mail. Share your referral link instead."),
              ToastKind::error);
        return;
    }
    if (m_inviteEmail.isEmpty()) {
        toast(QStringLiteral("Empty Email"), QStringLiteral("Please enter an email address"),
              ToastKind::error);
        return;
    }
    if (!isValidEmail(m_inviteEmail)) {
        toast(QStringLiteral("Invalid Email"), QStringLiteral("Please enter a valid email address"),
              ToastKind::error);
        return;
    }
    static const QRegularExpression edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    const QString candidate = QString(m_inviteEmail).remove(edges).toLower();
    if (const auto& user = m_services.session.currentUser();
        user && user->email && user->email->toLower() == candidate) {
        toast(QStringLiteral("Can't Invite Yourself"),
              QStringLiteral("You cannot send an invite to your own email"), ToastKind::error);
        return;
    }
    if (m_lastInviteTime) {
        const double elapsed = double(m_lastInviteTime->msecsTo(m_services.clock.now())) / 1000.0;
        if (elapsed < inviteCooldownSeconds) {
            // Rounded up so the wait is never understated: 17.6 seconds left shows as 18.
            const int n = int(std::ceil(inviteCooldownSeconds - elapsed));
            toast(QStringLiteral("Too Fast"),
                  QStringLiteral("Please wait %1 seconds before sending another invite").arg(n),
                  ToastKind::error);
            return;
        }
    }
    // Set before the send starts; runInvite clears it when the reply arrives.
    setSending(true);
    [[maybe_unused]] auto task = runInvite(m_inviteEmail);
}

QCoro::Task<> ReferralsViewModel::runInvite(QString email)
{
    QPointer<ReferralsViewModel> self(this);
    auto send = m_services.sendEmailInvite;
    const std::optional<QString> message = co_await send(email);
    if (!self) co_return;
    setSending(false);
    if (message) {
        toast(QStringLiteral("Invite Sent!"), QStringLiteral("Email invite sent successfully"),
              ToastKind::success);
        setInviteEmail(QString());
        // The cooldown starts only after a success, so a failed send can be retried at once.
        m_lastInviteTime = m_services.clock.now();
    } else {
        toast(QStringLiteral("Failed"), QStringLiteral("Unable to send email invite"), ToastKind::error);
    }
}

void ReferralsViewModel::copyToClipboard(const QString& text)
{
    // Cleared, then set to a single plain-text entry holding the text as UTF-8.
    m_services.pasteboard.clear();
    m_services.pasteboard.setContent({PasteboardEntry{PasteboardType::plainText, text.toUtf8()}});
    toast(QStringLiteral("Copied to clipboard"), QStringLiteral("Your referral link is ready to share"),
          ToastKind::success);
}

} // namespace tarrow
