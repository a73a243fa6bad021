#pragma once

#include "account/ToastFunction.h"
#include "ui/settings/ReferralData.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

namespace tarrow {

class Clock;
class Pasteboard;
class SessionManager;
class UserPreferences;

// What the referrals model works on, all owned elsewhere.
struct ReferralServices
{
    SessionManager& session;
    UserPreferences& preferences;
    Pasteboard& pasteboard;
    Clock& clock;
    QString websiteRoot; // no trailing slash
    ToastFunction toast;
    // The web API's invitation: the reply's message, or none on any failure. Empty: the real one.
    std::function<QCoro::Task<std::optional<QString>>(QString email)> sendEmailInvite;
    // The services are the offline backend, which sends no mail: an invitation is not attempted.
    bool offline = false;
};

// Behind the referrals page: the link, the copy, the e-mail invitations with their checks and
// cool-down, the list of referred people, and the auto-signature switch written through.
class ReferralsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's host")
    Q_PROPERTY(QString urlReferralCode READ urlReferralCode NOTIFY urlReferralCodeChanged)
    Q_PROPERTY(bool isEmailFooterEnabled READ isEmailFooterEnabled WRITE setIsEmailFooterEnabled NOTIFY
                   isEmailFooterEnabledChanged)
    Q_PROPERTY(QString inviteEmail READ inviteEmail WRITE setInviteEmail NOTIFY inviteEmailChanged)
    Q_PROPERTY(bool isSendingInvite READ isSendingInvite NOTIFY isSendingInviteChanged)
    Q_PROPERTY(int totalReferrals READ totalReferrals NOTIFY referralsChanged)
    // Each: {id, firstName, email}.
    Q_PROPERTY(QVariantList referrals READ referralsVariant NOTIFY referralsChanged)
public:
    static constexpr double inviteCooldownSeconds = 7.0;
    static constexpr double toastSeconds = 2.0;
    // The whole field must match; literal text, never a pattern of the user's.
    static const QString emailPattern;

    explicit ReferralsViewModel(ReferralServices services, QObject* parent = nullptr);

    QString urlReferralCode() const { return m_url; }
    bool isEmailFooterEnabled() const { return m_footer; }
    void setIsEmailFooterEnabled(bool on);
    QString inviteEmail() const { return m_inviteEmail; }
    void setInviteEmail(const QString& email);
    bool isSendingInvite() const { return m_sending; }
    int totalReferrals() const { return int(m_referrals.size()); }
    const std::vector<ReferralData>& referrals() const { return m_referrals; }
    QVariantList referralsVariant() const;

    // Never fails to the caller; a failure keeps the previous list.
    QCoro::Task<> fetchReferrals();
    Q_INVOKABLE void startFetchReferrals();
    Q_INVOKABLE void sendInvite();
    Q_INVOKABLE void copyToClipboard(const QString& text);

    static bool isValidEmail(const QString& text);

Q_SIGNALS:
    void urlReferralCodeChanged();
    void isEmailFooterEnabledChanged();
    void inviteEmailChanged();
    void isSendingInviteChanged();
    void referralsChanged();
    // A fetch has finished, whatever its outcome.
    void fetchFinished();

private:
    void updateUrl();
    void toast(const QString& title, const QString& text, ToastKind kind);
    void setSending(bool on);
    QCoro::Task<> runInvite(QString email);

    ReferralServices m_services;
    QString m_url;
    bool m_footer = false;
    QString m_inviteEmail;
    bool m_sending = false;
    std::vector<ReferralData> m_referrals;
    std::optional<QDateTime> m_lastInviteTime;
};

} // namespace tarrow
