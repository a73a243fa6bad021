pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.Onboarding

// A small language chooser: auto-detect and the languages, each change saved at once; no apply
// button. Stands in until the settings pages' chooser is available to onboarding.
Rectangle {
    id: root
    required property OnboardingServices services
    property var rows: services.languageRows()

    objectName: "languageChooser"
    width: 360
    height: 440
    radius: 12
    color: "white"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Languages"
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Medium
                color: Theme.black
            }
            SimpleScaleButton {
                objectName: "closeButton"
                contentItem: OnboardingIcon { name: "xmark"; size: 12; color: Theme.grey }
                onClicked: AlertController.dismiss()
            }
        }
        RowLayout {
            Text {
                Layout.fillWidth: true
                text: "Auto-detect"
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.black
            }
            CustomToggle {
                objectName: "autoDetectToggle"
                isOn: root.services.isAutoDetectLanguage()
                onToggled: on => root.services.setAutoDetectLanguage(on)
            }
        }
        HorizontalDivider { Layout.fillWidth: true }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.rows
            delegate: SimpleScaleButton {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                onClicked: {
                    root.services.toggleLanguage(modelData.code)
                    root.rows = root.services.languageRows()
                }
                contentItem: RowLayout {
                    spacing: 10
                    Checkmark { isChecked: row.modelData.chosen; size: 16 }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.black
                    }
                }
            }
        }
    }
}
