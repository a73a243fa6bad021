/*
 * Exposes to QML, as constant read-only properties, the models for the settings, microphone,
 * personalization and referrals pages, plus the session manager and the hotkey recorder hub. The
 * constructor takes a Services bundle of references and factories and builds every view model from
 * it once. The getters then return the same pointers for the object's lifetime. QML cannot create
 * the class; it only reads an instance the application made.
 */
#pragma once

#include "account/SessionManager.h"
#include "account/ToastFunction.h"
#include "desktop/hotkeys/HotkeyRecorderHub.h"
#include "platform/audio/LevelRecorder.h"
#include "ui/settings/MicrophoneCardFactory.h"
#include "ui/settings/NewPersonalizationViewModel.h"
#include "ui/settings/PersonalizationStore.h"
#include "ui/settings/ReferralsViewModel.h"
#include "ui/settings/SettingsViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class AudioHardware;
class Clock;
class MicrophoneManager;
class PersonalizationPreferences;

// The models behind the dashboard's settings, referrals and style-matching pages. Made once and
// kept for the process, so a page opened again shows the same state.
class DashboardPages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(tarrow::SettingsViewModel* settings READ settings CONSTANT)
    Q_PROPERTY(tarrow::SessionManager* sessionManager READ sessionManager CONSTANT)
    Q_PROPERTY(tarrow::HotkeyRecorderHub* hub READ hub CONSTANT)
    Q_PROPERTY(tarrow::MicrophoneCardFactory* microphoneCards READ microphoneCards CONSTANT)
    Q_PROPERTY(tarrow::NewPersonalizationViewModel* personalization READ personalization CONSTANT)
    Q_PROPERTY(tarrow::PersonalizationStore* personalizationStore READ personalizationStore CONSTANT)
    Q_PROPERTY(tarrow::ReferralsViewModel* referrals READ referrals CONSTANT)
public:
    // All owned elsewhere and alive for the process.
    struct Services
    {
        // Moved into the SettingsViewModel by the constructor, after its session and preferences
        // have been read for the other pages.
        SettingsServices settings;
        // Moved into the ReferralsViewModel; its clock is read first and also handed to the
        // microphone card factory.
        ReferralServices referrals;
        PersonalizationPreferences& personalization;
        HotkeyRecorderHub& hub;
        MicrophoneManager& microphones;
        AudioHardware& audio;
        // Moved into the MicrophoneCardFactory along with the microphone manager, audio hardware,
        // preferences and clock.
        LevelRecorderFactory levelRecorders;
    };

    // Services is taken by value so its two bundles and the recorder factory can be moved out of
    // it.
    explicit DashboardPages(Services services, QObject* parent = nullptr);

    SettingsViewModel* settings() const { return m_settings; }
    SessionManager* sessionManager() const { return m_session; }
    HotkeyRecorderHub* hub() const { return m_hub; }
    MicrophoneCardFactory* microphoneCards() const { return m_microphoneCards; }
    NewPersonalizationViewModel* personalization() const { return m_personalization; }
    PersonalizationStore* personalizationStore() const { return m_personalizationStore; }
    ReferralsViewModel* referrals() const { return m_referrals; }

private:
    // Not owned by this object: it points at the session referenced by the settings bundle.
    SessionManager* m_session;
    HotkeyRecorderHub* m_hub;
    // This and the four pointers below are created in the constructor with this object as their Qt
    // parent.
    SettingsViewModel* m_settings;
    MicrophoneCardFactory* m_microphoneCards;
    NewPersonalizationViewModel* m_personalization;
    PersonalizationStore* m_personalizationStore;
    ReferralsViewModel* m_referrals;
};

} // namespace tarrow
