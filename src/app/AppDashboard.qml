import QtQuick
import Tarrow.Dashboard
import Tarrow.Settings

// The dashboard with the settings module's pages in its slots, over the models the application
// made once (`pages`: settings, sessionManager, hub, microphoneCards, personalization,
// personalizationStore, referrals).
DashboardView {
    id: root
    required property QtObject pages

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
}
