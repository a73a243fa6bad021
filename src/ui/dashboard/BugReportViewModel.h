#pragma once

#include "platform/foundation/Json.h"
#include "ui/dashboard/BugReportModel.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tarrow {

class SessionManager;

// The bug-report card: severity, description and steps, sent once per Submit to "submit-bug-report".
class BugReportViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(QString severity READ severity WRITE setSeverity NOTIFY formChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY formChanged)
    Q_PROPERTY(QString steps READ steps WRITE setSteps NOTIFY formChanged)
    Q_PROPERTY(QStringList severities READ severities CONSTANT)
    Q_PROPERTY(bool isDisabled READ isDisabled NOTIFY formChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY stateChanged)
    Q_PROPERTY(QString submissionError READ submissionError NOTIFY stateChanged)
    Q_PROPERTY(bool showSuccess READ showSuccess NOTIFY stateChanged)

public:
    // Invokes an edge function with a JSON body; throws on failure.
    using EdgeFunction = std::function<QCoro::Task<>(QString, Json)>;

    BugReportViewModel(SessionManager& session, EdgeFunction invoke, QString osVersion,
                       QObject* parent = nullptr);

    QString severity() const { return m_report.severity; }
    void setSeverity(const QString& severity);
    QString description() const { return m_report.description; }
    void setDescription(const QString& text);
    QString steps() const { return m_report.steps; }
    void setSteps(const QString& text);
    QStringList severities() const { return bugSeverities(); }
    const BugReportModel& bugReport() const { return m_report; }

    // Emptiness as typed: blanks count as a description.
    bool isDisabled() const { return m_report.description.isEmpty() || m_report.severity.isEmpty(); }
    bool isSubmitting() const { return m_isSubmitting; }
    QString submissionError() const { return m_submissionError; }
    bool showSuccess() const { return m_showSuccess; }

    // The body as it would be sent now.
    BugReportModel filledIn() const;
    // Ignored while disabled or while a submission runs.
    Q_INVOKABLE void submitBugReport();
    QCoro::Task<> submit();

Q_SIGNALS:
    void formChanged();
    void stateChanged();

private:
    SessionManager& m_session;
    EdgeFunction m_invoke;
    QString m_osVersion;
    BugReportModel m_report;
    bool m_isSubmitting = false;
    QString m_submissionError;
    bool m_showSuccess = false;
};

} // namespace tarrow
