pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.Settings
import QtQuick.Layouts
import Tarrow.Components

// The shape the three category panels share: an optional header card, then one style card per entry
// of the category's list, the stored key marked. `select` follows a stored and saved pick.
ColumnLayout {
    id: root
    required property PersonalizationStore preferences
    property bool showHeader: true
    property int category: PersonalizationStore.CasualMessaging
    property var logos: [] // plain objects, as PersonalizationHeaderCard takes them
    property string headerTitle
    property Component preview: null
    signal select()

    readonly property string storedKey: category === PersonalizationStore.CasualMessaging ? preferences.casualMessagingStyle
        : category === PersonalizationStore.WorkMessaging ? preferences.workMessagingStyle : preferences.emailStyle
    readonly property var choices: preferences.choices(category)

    spacing: 20
    Layout.fillWidth: true

    PersonalizationHeaderCard {
        objectName: "headerCard"
        visible: root.showHeader
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        logos: root.logos
        title: root.headerTitle
        description: "We'll use this information to match your writing style when you dictate."
    }
    RowLayout {
        objectName: "cardRow"
        Layout.fillWidth: true
        Layout.maximumWidth: 670
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 8
        spacing: 18
        Repeater {
            model: root.choices
            StyleChoiceCard {
                id: card
                required property var modelData
                objectName: "card_" + modelData.key
                choice: modelData
                isSelected: root.storedKey === modelData.key
                previewContent: root.preview
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                onSelect: {
                    root.preferences.pick(root.category, modelData.key)
                    root.select()
                }
            }
        }
    }
    // The 20 pt margin below the panel.
    Item { implicitHeight: 0 }
}
