/*
 * Holds the three onboarding answers as editable properties seeded from the user's preferences. On
 * each step's Next it runs a coroutine chain. uploadThenNext picks the answer. saveAndUpload
 * raises isUploading and saves the answer locally. upload writes the answer to the user's column
 * and handles failure. Finally the coordinator advances. isUploading blocks the continue methods
 * for the whole round trip. A failed write never escapes: it is logged, reported and queued for a
 * later retry, and the flow moves on either way.
 */
#include "ui/onboarding/OnboardingViewModel.h"

#include "account/UploadRetryManager.h"
#include "platform/foundation/Logger.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/OnboardingVisualCoordinator.h"

#include <exception>

namespace tarrow {

// The trailing empty name is reached only for an out-of-range field value.
QString OnboardingViewModel::columnName(OnboardingField field)
{
    switch (field) {
    case OnboardingField::useCase:
        return QStringLiteral("onboarding_use_case");
    case OnboardingField::source:
        return QStringLiteral("onboarding_source");
    case OnboardingField::privacyMode:
        return QStringLiteral("onboarding_privacy_mode");
    }
    return {};
}

// Answers are copied once from preferences. Later edits to preferences do not update these
// properties.
OnboardingViewModel::OnboardingViewModel(UserPreferences& preferences, SessionManager& session,
                                         UploadRetryManager& retries, CrashReporter& crashReporter,
                                         Analytics& analytics, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_session(session), m_retries(retries),
      m_crashReporter(crashReporter), m_analytics(analytics),
      m_selectedUseCase(preferences.preferences().selectedUseCase),
      m_selectedSource(preferences.preferences().selectedSource),
      m_localPrivacyMode(preferences.preferences().privacyMode)
{
}

void OnboardingViewModel::setSelectedUseCase(const QString& value)
{
    // Emits only on a real change, so QML bindings don't loop.
    if (value == m_selectedUseCase) return;
    m_selectedUseCase = value;
    emit selectedUseCaseChanged();
}

void OnboardingViewModel::setSelectedSource(const QString& value)
{
    if (value == m_selectedSource) return;
    m_selectedSource = value;
    emit selectedSourceChanged();
}

void OnboardingViewModel::setLocalPrivacyMode(bool value)
{
    if (value == m_localPrivacyMode) return;
    m_localPrivacyMode = value;
    emit localPrivacyModeChanged();
}

void OnboardingViewModel::setUploading(bool uploading)
{
    if (uploading == m_isUploading) return;
    m_isUploading = uploading;
    emit isUploadingChanged();
}

void OnboardingViewModel::saveUseCaseLocally()
{
    const QString value = m_selectedUseCase;
    // The preferences are updated in memory and then saved at once, so the answer persists even if
    // the upload never completes.
    m_preferences.update([&](Preferences& p) { p.selectedUseCase = value; });
    m_preferences.savePreferences();
}

void OnboardingViewModel::saveSourceLocally()
{
    const QString value = m_selectedSource;
    m_preferences.update([&](Preferences& p) { p.selectedSource = value; });
    m_preferences.savePreferences();
}

void OnboardingViewModel::savePrivacyModeLocally()
{
    const bool value = m_localPrivacyMode;
    m_preferences.update([&](Preferences& p) { p.privacyMode = value; });
    m_preferences.savePreferences();
}

QCoro::Task<> OnboardingViewModel::uploadUseCase(OnboardingField field, QString value)
{
    // The same value serves twice: as the FieldValue written now and as the QVariant kept for a
    // retry.
    return saveAndUpload(field, &OnboardingViewModel::saveUseCaseLocally, value, value);
}

QCoro::Task<> OnboardingViewModel::uploadSource(OnboardingField field, QString value)
{
    return saveAndUpload(field, &OnboardingViewModel::saveSourceLocally, value, value);
}

QCoro::Task<> OnboardingViewModel::uploadPrivacyMode(OnboardingField field, bool value)
{
    return saveAndUpload(field, &OnboardingViewModel::savePrivacyModeLocally, value, value);
}

// The answer is saved locally before any request, so a failed upload loses nothing.
QCoro::Task<> OnboardingViewModel::saveAndUpload(OnboardingField field,
                                                 void (OnboardingViewModel::*saveLocally)(),
                                                 SessionManager::FieldValue written, QVariant queued)
{
    // Raised before the local save and cleared only at the end of upload. Between those points,
    // every continue method returns early.
    setUploading(true);
    (this->*saveLocally)();
    auto task = upload(field, written, queued);
    co_await std::move(task);
}

QCoro::Task<> OnboardingViewModel::upload(OnboardingField field, SessionManager::FieldValue value,
                                          QVariant queued)
{
    // The QPointer detects whether the view model was destroyed while the write was suspended. If
    // it was, the coroutine returns without touching any member.
    QPointer<OnboardingViewModel> self(this);
    const QString column = columnName(field);
    QString failure;
    bool failed = false;
    // Every exception from the write is caught and turned into text, so the task completes
    // normally for its callers.
    try {
        auto write = m_session.updateUserField(column, value);
        co_await std::move(write);
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("unknown error");
    }
    // After destruction nothing is logged, reported or queued.
    if (!self) co_return;
    if (!failed) {
        tlog(QStringLiteral("Successfully uploaded ") + column + QStringLiteral(": ") +
             SessionManager::fieldValueText(value));
    } else {
        tlog(QStringLiteral("Failed to upload ") + column + QStringLiteral(" after all retries: ") + failure);
        m_crashReporter.captureMessage(QStringLiteral("Onboarding upload failed - ") + column +
                                       QStringLiteral(": ") + failure);
        // The column name and the QVariant value are handed to the retry manager for a later
        // attempt.
        m_retries.queueUpload(column, queued);
    }
    // Cleared after both success and failure, which re-enables the continue methods.
    setUploading(false);
}

QCoro::Task<> OnboardingViewModel::uploadThenNext(OnboardingField field,
                                                  QPointer<OnboardingVisualCoordinator> coordinator)
{
    // Guards against this object being destroyed during the awaited upload.
    QPointer<OnboardingViewModel> self(this);
    switch (field) {
    case OnboardingField::useCase: {
        // The answer is read at the moment of the click. Later edits do not affect this upload.
        auto task = uploadUseCase(field, m_selectedUseCase);
        co_await std::move(task);
        break;
    }
    case OnboardingField::source: {
        auto task = uploadSource(field, m_selectedSource);
        co_await std::move(task);
        break;
    }
    case OnboardingField::privacyMode: {
        auto task = uploadPrivacyMode(field, m_localPrivacyMode);
        co_await std::move(task);
        break;
    }
    }
    // Advances only when both the view model and the coordinator survived the upload, and it
    // advances even after a failed write.
    if (self && coordinator) coordinator->nextStep();
}

void OnboardingViewModel::continueWithUseCase(OnboardingVisualCoordinator* coordinator)
{
    // An upload already in flight or an empty answer makes the click do nothing.
    if (m_isUploading || m_selectedUseCase.isEmpty()) return;
    [[maybe_unused]] auto task = uploadThenNext(OnboardingField::useCase, coordinator);
}

void OnboardingViewModel::continueWithSource(OnboardingVisualCoordinator* coordinator)
{
    if (m_isUploading || m_selectedSource.isEmpty()) return;
    // The analytics event is sent before the upload, so it is recorded even if the write later
    // fails.
    m_analytics.capture(QStringLiteral("macos_source_survey_completed"), {},
                        {{QStringLiteral("onboardingSource"), m_selectedSource}});
    [[maybe_unused]] auto task = uploadThenNext(OnboardingField::source, coordinator);
}

void OnboardingViewModel::continueWithPrivacyMode(OnboardingVisualCoordinator* coordinator)
{
    // Only the in-flight check applies here, since a bool answer is never empty.
    if (m_isUploading) return;
    [[maybe_unused]] auto task = uploadThenNext(OnboardingField::privacyMode, coordinator);
}

} // namespace tarrow
