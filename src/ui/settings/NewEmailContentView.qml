import QtQuick
import Tarrow.Settings

// The style cards of one message category, previewed as EmailMessagePreview.
StyleCategoryPanel {
    category: PersonalizationStore.Email
    headerTitle: "This style applies in email applications"
    logos: [{ imageName: "Gmail", size: 24, showCircleBackground: true }, { imageName: "Outlook", size: 23, showCircleBackground: true }, { imageName: "OnboardingSuperhuman", size: 23, showCircleBackground: true }]
    preview: Component { EmailMessagePreview {} }
}
