import QtQuick
import Tarrow.Settings

// The style cards of one message category, previewed as SlackMessagePreview.
StyleCategoryPanel {
    category: PersonalizationStore.WorkMessaging
    headerTitle: "This style applies in work messengers"
    logos: [{ imageName: "Slack", size: 24, showCircleBackground: true }, { imageName: "Teams", size: 28, showCircleBackground: true }]
    preview: Component { SlackMessagePreview {} }
}
