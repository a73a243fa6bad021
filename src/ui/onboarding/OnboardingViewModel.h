#pragma once

#include "account/SessionManager.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Analytics;
class CrashReporter;
class OnboardingVisualCoordinator;
class UploadRetryManager;
class UserPreferences;

// The three onboarding answers and their way out: the settings record first, then the user's
// "users" row; a write that fails after its own tries is reported and queued, and the flow goes on.
// One instance per process, made by the app. Main thread only.
class OnboardingViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")
    Q_PROPERTY(
        QString selectedUseCase READ selectedUseCase WRITE setSelectedUseCase NOTIFY selectedUseCaseChanged)
    Q_PROPERTY(
        QString selectedSource READ selectedSource WRITE setSelectedSource NOTIFY selectedSourceChanged)
    Q_PROPERTY(
        bool localPrivacyMode READ localPrivacyMode WRITE setLocalPrivacyMode NOTIFY localPrivacyModeChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
public:
    enum class OnboardingField { useCase = 0, source = 1, privacyMode = 2 };
    Q_ENUM(OnboardingField)

    static QString columnName(OnboardingField field);

    // Answers start from the settings record as it is now.
    OnboardingViewModel(UserPreferences& preferences, SessionManager& session, UploadRetryManager& retries,
                        CrashReporter& crashReporter, Analytics& analytics, QObject* parent = nullptr);

    QString selectedUseCase() const { return m_selectedUseCase; }
    QString selectedSource() const { return m_selectedSource; }
    bool localPrivacyMode() const { return m_localPrivacyMode; }
    bool isUploading() const { return m_isUploading; }
    void setSelectedUseCase(const QString& value);
    void setSelectedSource(const QString& value);
    void setLocalPrivacyMode(bool value);

    // Save locally, write the column, on failure log, report and queue; never throws.
    QCoro::Task<> uploadUseCase(OnboardingField field, QString value);
    QCoro::Task<> uploadSource(OnboardingField field, QString value);
    QCoro::Task<> uploadPrivacyMode(OnboardingField field, bool value);

    // The steps' Next: upload the current answer, then move the flow on. Ignored while uploading.
    Q_INVOKABLE void continueWithUseCase(OnboardingVisualCoordinator* coordinator);
    // Reports the source to analytics (event and user property) before the upload.
    Q_INVOKABLE void continueWithSource(OnboardingVisualCoordinator* coordinator);
    Q_INVOKABLE void continueWithPrivacyMode(OnboardingVisualCoordinator* coordinator);

Q_SIGNALS:
    void selectedUseCaseChanged();
    void selectedSourceChanged();
    void localPrivacyModeChanged();
    void isUploadingChanged();

private:
    void saveUseCaseLocally();
    void saveSourceLocally();
    void savePrivacyModeLocally();
    QCoro::Task<> saveAndUpload(OnboardingField field, void (OnboardingViewModel::*saveLocally)(),
                                SessionManager::FieldValue written, QVariant queued);
    QCoro::Task<> upload(OnboardingField field, SessionManager::FieldValue value, QVariant queued);
    QCoro::Task<> uploadThenNext(OnboardingField field, QPointer<OnboardingVisualCoordinator> coordinator);
    void setUploading(bool uploading);

    UserPreferences& m_preferences;
    SessionManager& m_session;
    UploadRetryManager& m_retries;
    CrashReporter& m_crashReporter;
    Analytics& m_analytics;
    QString m_selectedUseCase;
    QString m_selectedSource;
    bool m_localPrivacyMode = true;
    bool m_isUploading = false;
};

} // namespace tarrow
