pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// The category's style cards, in catalogue order; a click stores the card's style at once.
// Stands in until the settings pages' cards are available to onboarding.
RowLayout {
    id: root
    required property NewPersonalizationOnboardingViewModel viewModel
    spacing: 12

    Repeater {
        model: root.viewModel.choices
        SimpleScaleButton {
            id: card
            required property var modelData
            readonly property bool chosen: root.viewModel.selectedKey === modelData.key
            objectName: "styleCard_" + modelData.key
            Layout.preferredWidth: 224
            Layout.preferredHeight: 176
            onClicked: root.viewModel.selectCard(modelData.key)
            contentItem: Rectangle {
                radius: 12
                color: card.chosen ? Theme.withOpacity(Theme.primary, 0.05) : "white"
                border.width: card.chosen ? 2 : 1
                border.color: card.chosen ? Theme.primary : Theme.divider
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 6
                    Text {
                        text: card.modelData.title
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        color: Theme.black
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.description
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.grey
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 8
                        color: "#F6F5FA"
                        Text {
                            anchors.fill: parent
                            anchors.margins: 8
                            text: card.modelData.example
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: Theme.black
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
