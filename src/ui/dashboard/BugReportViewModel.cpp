/*
 * Holds the bug-report form, fills in session and system details at send time and posts the body
 * once through the injected edge function. Setters change m_report and emit formChanged only on a
 * real change. submit sets m_isSubmitting and awaits the call, then records either an error text
 * or the success flag and emits stateChanged.
 */
#include "ui/dashboard/BugReportViewModel.h"

#include "account/SessionManager.h"
#include "platform/foundation/Errors.h"

#include <QPointer>

namespace tarrow {

BugReportViewModel::BugReportViewModel(SessionManager& session, EdgeFunction invoke, QString osVersion,
                                       QObject* parent)
    : QObject(parent), m_session(session), m_invoke(std::move(invoke)), m_osVersion(std::move(osVersion))
{
}

void BugReportViewModel::setSeverity(const QString& severity)
{
    // Only the four raw values make a severity.
    if (!bugSeverities().contains(severity) || severity == m_report.severity) return;
    m_report.severity = severity;
    Q_EMIT formChanged();
}

void BugReportViewModel::setDescription(const QString& text)
{
    if (text == m_report.description) return;
    m_report.description = text;
    Q_EMIT formChanged();
}

void BugReportViewModel::setSteps(const QString& text)
{
    if (text == m_report.steps) return;
    m_report.steps = text;
    Q_EMIT formChanged();
}

BugReportModel BugReportViewModel::filledIn() const
{
    BugReportModel copy = m_report;
    if (const auto& user = m_session.currentUser()) {
        copy.userId = user->id.toString(QUuid::WithoutBraces).toUpper();
        copy.userEmail = user->email;
    }
    const QString version = m_session.appVersion();
    // A missing or "Unknown" app version leaves the key out of the body, while the OS version is
    // always sent.
    if (!version.isEmpty() && version != QStringLiteral("Unknown")) copy.appVersion = version;
    copy.osVersion = m_osVersion;
    return copy;
}

void BugReportViewModel::submitBugReport()
{
    if (isDisabled() || m_isSubmitting) return;
    submit();
}

QCoro::Task<> BugReportViewModel::submit()
{
    // Checked again because submit is public and may be called directly, not only through
    // submitBugReport.
    if (isDisabled() || m_isSubmitting) co_return;
    m_isSubmitting = true;
    m_submissionError.clear();
    Q_EMIT stateChanged();

    // QML owns this object and may delete it during the await; self then reads null and the tail
    // is skipped.
    QPointer<BugReportViewModel> self(this);
    const Json body = filledIn().toJson();
    EdgeFunction invoke = m_invoke;
    std::optional<QString> failure;
    try {
        auto task = invoke(QStringLiteral("submit-bug-report"), body);
        co_await std::move(task);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self) co_return;
    m_isSubmitting = false;
    if (failure)
        m_submissionError = QStringLiteral("Failed to submit: ") + *failure;
    else
        m_showSuccess = true;
    Q_EMIT stateChanged();
}

} // namespace tarrow
