import QtQuick
import QtQuick.Layouts
import Tarrow.Settings
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.HotkeyRecorder

// The three hotkey lists in one panel; no apply, no cancel: every change is stored at once.
Rectangle {
    id: root
    // Opened, the close button has focus (every change is stored at once); Tab reaches the lists.
    readonly property Item initialFocusItem: closeButton
    required property SettingsViewModel viewModel
    required property HotkeyRecorderHub hub

    implicitWidth: 600
    implicitHeight: column.implicitHeight + 64
    width: implicitWidth
    height: implicitHeight
    radius: 12
    color: "white"
    clip: true

    ColumnLayout {
        id: column
        x: 24
        y: 40
        width: parent.width - 48
        spacing: 8

        SettingsCard {
            title: "Dictation Hotkey"
            description: "Click on the box to assign your hotkeys."
            icon: "hotkey"
            trailingContentLocation: "bottom"
            HotkeySection { objectName: "dictationSection"; viewModel: root.viewModel; hub: root.hub; section: 0 }
        }
        HorizontalDivider { Layout.fillWidth: true; Layout.bottomMargin: 16 }
        SettingsCard {
            title: "Tarrow Assistant Hotkey"
            description: "Click on the box to assign your hotkeys."
            icon: "hotkey"
            trailingContentLocation: "bottom"
            HotkeySection { objectName: "assistantSection"; viewModel: root.viewModel; hub: root.hub; section: 1 }
        }
        HorizontalDivider { Layout.fillWidth: true; Layout.bottomMargin: 16 }
        SettingsCard {
            title: "Hands-Free Mode Hotkey"
            description: "Click on the box to assign your hotkeys."
            icon: "hotkey"
            trailingContentLocation: "bottom"
            HotkeySection { objectName: "handsFreeSection"; viewModel: root.viewModel; hub: root.hub; section: 2 }
        }
    }
    SimpleScaleButton {
        id: closeButton
        objectName: "closeButton"
        // Inset by the ring's width, with the padding less by as much: the icon keeps its place and
        // the focus ring lies inside the panel's clip.
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 4
        padding: 12
        onClicked: AlertController.dismiss()
        contentItem: Icon { name: "xmark"; size: 12; color: Theme.grey }
    }
}
