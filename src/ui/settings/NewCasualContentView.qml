import QtQuick
import Tarrow.Settings

// The style cards of one message category, previewed as CasualMessagePreview.
StyleCategoryPanel {
    category: PersonalizationStore.CasualMessaging
    headerTitle: "This style applies in personal messengers"
    logos: [{ imageName: "Messages", size: 24, showCircleBackground: true }, { imageName: "OnboardingMessenger", size: 18, showCircleBackground: true }, { imageName: "WhatsApp", size: 24, showCircleBackground: true }]
    preview: Component { CasualMessagePreview {} }
}
