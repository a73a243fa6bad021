/*
 * Builds one view model per dashboard page from a single Services bundle, each parented to this
 * object so it is destroyed with it.
 */
#include "app/DashboardPages.h"

#include "account/SessionManager.h"

namespace tarrow {

DashboardPages::DashboardPages(Services services, QObject* parent)
    : QObject(parent), m_session(&services.settings.session), m_hub(&services.hub)
{
    // These references, like m_session above, are read out of the bundles before the bundles are
    // moved into their view models below.
    UserPreferences& preferences = services.settings.preferences;
    Clock& clock = services.referrals.clock;
    m_settings = new SettingsViewModel(std::move(services.settings), this);
    m_microphoneCards = new MicrophoneCardFactory(services.microphones, preferences, services.audio,
                                                  std::move(services.levelRecorders), clock, this);
    m_personalization = new NewPersonalizationViewModel(preferences, this);
    m_personalizationStore = new PersonalizationStore(services.personalization, this);
    m_referrals = new ReferralsViewModel(std::move(services.referrals), this);
}

} // namespace tarrow
