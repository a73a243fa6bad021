import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.Onboarding

// Position 7: holding a configured hotkey lights the key box (no dictation starts while shown);
// "Yes" unlocks Next, "No, change hotkey" or a click on the box opens the recorder sheet.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingServices services
    readonly property DictationShortcutViewModel viewModel: services.createShortcutModel(root)
    property bool approvedHotkey: false

    spacing: 24

    Component.onCompleted: viewModel.startKeyMonitoring()
    Component.onDestruction: viewModel.stopKeyMonitoring()

    StepHeader {
        title: "Choose your dictation shortcut"
        subtitle: "We recommend using the " + OnboardingText.fnKey + " key. It's easy to reach and doesn't interfere with other shortcuts.\n\nBut if you prefer something else, you can choose another key or key combination. You can choose multiple key bindings later (on the Dashboard)."
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        spacing: 8
        ColumnLayout {
            spacing: 12
            Text {
                text: "Try pressing your shortcut key now"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.black
            }
            Text {
                text: OnboardingText.styled("_The key turns purple when detected._")
                textFormat: Text.StyledText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.black
                opacity: 0.9
            }
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            id: keyBox
            objectName: "keyBox"
            readonly property bool pressed: root.viewModel.isKeyPressed
            implicitWidth: keyText.implicitWidth + 40
            implicitHeight: 56
            radius: 12
            color: pressed ? Theme.lightPurple : "transparent"
            border.width: 1
            border.color: pressed ? Theme.primary : Theme.divider
            scale: pressed ? 0.97 : 1.0
            Behavior on scale { SpringAnimation { spring: 6; damping: 0.6 } }
            Behavior on color { ColorAnimation { duration: 150 } }
            Text {
                id: keyText
                anchors.centerIn: parent
                text: root.viewModel.currentHotkeyText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: keyBox.pressed ? Theme.primary : Theme.black
            }
            TapHandler { onTapped: AlertController.present(sheet) }
        }
    }
    ApprovalBox {
        visible: !root.approvedHotkey
        question: "Does the key respond correctly?"
        changeText: "No, change hotkey"
        onChange: AlertController.present(sheet)
        onApprove: root.approvedHotkey = true
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.approvedHotkey
        onBack: root.coordinator.previousStep()
        onNext: root.coordinator.nextStep()
    }

    Component {
        id: sheet
        DictationShortcutAlertView {
            model: root.viewModel
            hotkeyData: root.viewModel.storedHotkey()
        }
    }
}
