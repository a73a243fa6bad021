import QtQuick
import Tarrow.Dashboard
import Tarrow.Settings
import Tarrow.Onboarding
import Tarrow.OnboardingPractice
import Tarrow.App

// The dashboard with the settings module's pages in its slots, over the models the application
// made once (`pages`: settings, sessionManager, hub, microphoneCards, personalization,
// personalizationStore, referrals).
DashboardView {
    id: root
    required property DashboardPages pages
    // The personalization intro the overlay queue offers while no writing styles were picked, over
    // the onboarding's style picker; without both there is no intro.
    property PersonalizationIntro intro: null
    property OnboardingServices onboardingServices: null

    personalizationIntro: root.intro && root.onboardingServices ? introView : null

    settingsPage: Component {
        SettingsView {
            objectName: "settingsView"
            viewModel: root.pages.settings
            sessionManager: root.pages.sessionManager
            hub: root.pages.hub
            microphoneCards: root.pages.microphoneCards
        }
    }
    referralsPage: Component {
        ReferralsView {
            objectName: "referralsView"
            viewModel: root.pages.referrals
        }
    }
    styleMatchingPage: Component {
        NewPersonalizationView {
            objectName: "personalizationView"
            viewModel: root.pages.personalization
            preferences: root.pages.personalizationStore
        }
    }
    Component {
        id: introView
        PersonalizationOnboardingWrapper {
            intro: root.intro
            picker: Component {
                NewPersonalizationOnboardingView {
                    id: introPicker
                    viewModel: root.onboardingServices.createPickerModel(false, introPicker)
                    store: root.onboardingServices.createPersonalizationStore(introPicker)
                }
            }
        }
    }
}
