import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.HotkeyRecorder
import Tarrow.Overlay
import Tarrow.Onboarding

// The recorder sheet: the edit lives here until Save stores it as the primary dictation hotkey;
// Cancel and the close button store nothing.
Rectangle {
    id: root
    required property DictationShortcutViewModel model
    // A hotkey record as the settings' JSON map: the recorder's own, so what it records is what is saved.
    property alias hotkeyData: recorder.hotkeyData

    objectName: "shortcutSheet"
    width: 330
    implicitHeight: column.implicitHeight + 64
    radius: 12
    color: "white"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        anchors.topMargin: 40
        spacing: 24
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                text: "Choose your dictation shortcut"
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Medium
                color: Theme.black
            }
            Text {
                Layout.fillWidth: true
                text: "Click the box below and press your desired modifier keys simultaneously (" + OnboardingText.modifierKeys + ") to set your shortcut."
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.black
                opacity: 0.9
                wrapMode: Text.WordWrap
            }
        }
        HotkeyRecorder {
            id: recorder
            objectName: "shortcutRecorder"
            Layout.alignment: Qt.AlignHCenter
            fieldWidth: 168
            hub: root.model.recorderHub
            verticalPadding: 8
            startRecordingOnAppear: false
            existingHotkeys: []
            hotkeyType: ""
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            ScaleButton {
                objectName: "cancelButton"
                text: "Cancel"
                textColor: Theme.black
                backgroundColor: "white"
                borderColor: Theme.divider
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
                onClicked: AlertController.dismiss()
            }
            ScaleButton {
                objectName: "saveButton"
                text: "Save"
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
                onClicked: {
                    root.model.saveShortcut(root.hotkeyData)
                    AlertController.dismiss()
                }
            }
        }
    }
    SimpleScaleButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        contentItem: OnboardingIcon { name: "xmark"; size: 12; color: Theme.grey }
        onClicked: AlertController.dismiss()
    }
}
