pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.Onboarding

// The microphone selection sheet over its own model and meter: the inputs, a live level of the
// chosen one, Cancel and Save. Stands in until the settings pages' sheet is available here.
Rectangle {
    id: root
    required property OnboardingServices services
    readonly property MicrophoneSelectionViewModel model: services.createMicrophoneSelectionModel(root)

    objectName: "microphoneSheet"
    width: 380
    implicitHeight: column.implicitHeight + 48
    radius: 12
    color: "white"

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()
    Connections {
        target: root.model
        function onDismissRequested() { AlertController.dismiss() }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Text {
            text: "Choose your microphone"
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Medium
            color: Theme.black
        }
        Repeater {
            model: root.model.rows
            SimpleScaleButton {
                id: row
                required property var modelData
                Layout.fillWidth: true
                onClicked: root.model.select(modelData.id)
                contentItem: RowLayout {
                    spacing: 12
                    CircleRadioButton {
                        buttonID: row.modelData.id
                        selectedID: root.model.selectedId
                        onSelected: root.model.select(row.modelData.id)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.black
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.description
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: row.modelData.preferred ? Theme.green : Theme.grey
                        }
                    }
                }
            }
        }
        AudioLevelBar {
            Layout.alignment: Qt.AlignHCenter
            audioLevels: root.model.meter.audioLevels
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            ScaleButton {
                text: "Cancel"
                textColor: Theme.black
                backgroundColor: "white"
                borderColor: Theme.divider
                Layout.preferredWidth: 96
                onClicked: root.model.cancel()
            }
            ScaleButton {
                text: "Save"
                Layout.preferredWidth: 96
                onClicked: root.model.save()
            }
        }
    }
}
