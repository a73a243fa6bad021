/*
 * Builds the onboarding flow's service bundle from the application's shared instances. It makes a
 * view model and a relauncher, both parented to the QML engine, a toast function that forwards to
 * the application's toasts, and a factory the flow calls to build a settings view model. The three
 * Q_IMPORT_QML_PLUGIN lines link the statically built QML modules into the binary.
 * makeOnboardingServices collects all of this into one OnboardingDependencies and gives it to an
 * OnboardingServices that the engine also owns.
 */
#include "app/OnboardingWiring.h"

#include "app/DashboardWiring.h"
#include "app/PracticeWiring.h"
#include "app/SharedInstances.h"
#include "app/shell/ToastBridge.h"

#include "account/SessionManager.h"
#include "account/UploadRetryManager.h"
#include "audio/devices/MicrophoneManager.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "desktop/hotkeys/KeyMonitor.h"
#include "overlay/NewGlobalShowToast.h"
#include "pipeline/LocalTranscriptSaver.h"
#include "platform/audio/AudioHardware.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/input/InputPlatform.h"
#include "platform/system/LoginItem.h"
#include "platform/system/Permissions.h"
#include "platform/system/ScreenCaptureAccess.h"
#include "platform/telemetry/Analytics.h"
#include "platform/telemetry/CrashReporter.h"
#include "platform/workspace/UrlOpener.h"
#include "preferences/LaunchAtLoginManager.h"
#include "preferences/OnboardingPreferences.h"
#include "preferences/PermissionManager.h"
#include "preferences/PersonalizationPreferences.h"
#include "preferences/UserPreferences.h"
#include "ui/onboarding/AppRelauncher.h"
#include "ui/onboarding/OnboardingServices.h"
#include "ui/onboarding/OnboardingViewModel.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// Qt needs this for statically linked QML plugins: without it their registration is not pulled in,
// and QML that imports these modules fails when it loads. The macro sits at global scope, outside
// the tarrow namespace.
Q_IMPORT_QML_PLUGIN(Tarrow_HotkeyRecorderPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Tarrow_OnboardingPlugin)

namespace tarrow {

OnboardingServices* makeOnboardingServices(QQmlEngine& engine)
{
    // The engine is the view model's Qt parent, so the engine deletes it. deps holds it by
    // reference, so it must stay alive as long as the services do. Both have the engine as parent.
    auto* viewModel = new OnboardingViewModel(shared<UserPreferences>(), shared<SessionManager>(),
                                              shared<UploadRetryManager>(), shared<CrashReporter>(),
                                              shared<Analytics>(), &engine);
    // Adapts the flow's four-argument toast signature to the application's toast list. It captures
    // nothing, so deps can copy it freely.
    OnboardingToast toast = [](const QString& title, const QString& text, NewBarToastType type,
                               double seconds) { applicationToasts().showToast(title, text, type, seconds); };
    // The relauncher gets the clock, a detached process starter, a quit step that ends the Qt
    // event loop, and an error reporter. The reporter shows every failure as a five-second error
    // toast.
    auto* relauncher = new AppRelauncher(
        shared<Clock>(), AppRelauncher::detachedStarter(), [] { QCoreApplication::quit(); },
        [](const QString& title, const QString& text) {
            applicationToasts().showToast(title, text, NewBarToastType::error, 5.0);
        },
        &engine);
    // The hub goes into deps as a pointer, unlike the references around it.
    auto* hub = &applicationRecorderHub(&engine);
    // This is aggregate initialization, so each value fills the member at the same position. The
    // list must keep OnboardingDependencies' member order, or values of compatible types land in
    // the wrong fields.
    OnboardingDependencies deps{shared<OnboardingPreferences>(),
                                shared<UserPreferences>(),
                                shared<PersonalizationPreferences>(),
                                *viewModel,
                                shared<Analytics>(),
                                shared<Permissions>(),
                                shared<PermissionManager>(),
                                *relauncher,
                                shared<UrlOpener>(),
                                shared<Clock>(),
                                shared<KeyMonitor>(),
                                NotificationCenter::shared(),
                                hub,
                                shared<AudioHardware>(),
                                defaultLevelRecorderFactory(),
                                shared<MicrophoneManager>(),
                                toast,
                                [](QObject* parent) {
                                    // A function-local static, built on the factory's first call
                                    // and kept until the process exits. Every settings view model
                                    // the factory makes therefore shares one screen-capture
                                    // object, and the reference in SettingsServices stays valid.
                                    static X11ScreenCaptureAccess screenCapture;
                                    // The trailing {} value-initializes the last member of
                                    // SettingsServices.
                                    SettingsServices services{
                                        shared<UserPreferences>(),    shared<LaunchAtLoginManager>(),
                                        shared<LoginItem>(),          screenCapture,
                                        shared<SessionManager>(),     &shared<LocalTranscriptSaver>(),
                                        &shared<MicrophoneManager>(), {}};
                                    // The caller's parent object owns the new view model, so each
                                    // call gives it a fresh one.
                                    return new SettingsViewModel(std::move(services), parent);
                                },
                                &practiceStepServices()};
    // deps is moved in, and the engine owns the resulting services object.
    return new OnboardingServices(std::move(deps), &engine);
}

} // namespace tarrow
