pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// Position 4: improve the product with anonymized transcripts, or Privacy Mode.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingViewModel viewModel
    required property OnboardingServices services

    spacing: 24

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24
        StepHeader { title: "You control your data" }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16
            ChoiceCard {
                objectName: "improveCard"
                title: "Help improve Tarrow Rozaz"
                detail: "This option allows Tarrow Rozaz to improve features and train AI models using your anonymized transcripts."
                chosen: !root.viewModel.localPrivacyMode
                fill: Theme.withOpacity(Theme.primary, 0.05)
                edge: Theme.withOpacity(Theme.primary, 0.2)
                shadowed: true
                onClicked: root.viewModel.localPrivacyMode = false
            }
            ChoiceCard {
                objectName: "privacyCard"
                title: "Privacy Mode"
                detail: "Your dictation data will never be collected or used for model training. All history stays local on your device."
                chosen: root.viewModel.localPrivacyMode
                fill: Theme.withOpacity(Theme.divider, 0.3)
                edge: Theme.divider
                onClicked: root.viewModel.localPrivacyMode = true
            }
        }
        ColumnLayout {
            spacing: 2
            Text {
                text: "You can always change this later in settings."
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.black
                opacity: 0.9
            }
            SimpleScaleButton {
                objectName: "readMoreButton"
                text: "Read more here"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                contentItem: Text {
                    text: "Read more here"
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
                onClicked: root.services.openPrivacyPolicy()
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: true
        busy: root.viewModel.isUploading
        onBack: root.coordinator.previousStep()
        onNext: root.viewModel.continueWithPrivacyMode(root.coordinator)
    }

    component ChoiceCard: SimpleScaleButton {
        id: card
        property string title
        property string detail
        property bool chosen
        property color fill
        property color edge
        property bool shadowed: false
        Layout.fillWidth: true

        contentItem: Item {
            implicitHeight: row.implicitHeight + 24
            // A soft shadow under the chosen card that has one.
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 1
                anchors.bottomMargin: -1
                radius: 8
                visible: card.shadowed && card.chosen
                color: Theme.withOpacity(Theme.primary, 0.1)
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                visible: card.shadowed && card.chosen
                color: "white"
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: card.chosen ? card.fill : "transparent"
                border.width: 1
                border.color: card.chosen ? card.edge : "transparent"
            }
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Checkmark {
                    Layout.alignment: Qt.AlignTop
                    isChecked: card.chosen
                    size: 18
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        text: card.title
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Theme.black
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.detail
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.black
                        opacity: 0.9
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}
