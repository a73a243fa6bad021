import QtQuick
import Tarrow.HotkeyRecorder

// The recorder field in its states, one per row, on a settings-like background.
Rectangle {
    id: root
    required property HotkeyRecorderHub hub
    property var fnHotkey
    readonly property HotkeyRecorder idle: idleField
    readonly property HotkeyRecorder recording: recordingField
    readonly property HotkeyRecorder building: buildingField
    readonly property HotkeyRecorder longBinding: longField
    width: 320
    height: 220
    color: "#F7F7FA"

    Column {
        anchors.centerIn: parent
        spacing: 14
        HotkeyRecorder { id: idleField; width: 220; hub: root.hub; hotkeyData: root.fnHotkey }
        HotkeyRecorder { id: recordingField; width: 220; hub: root.hub; hotkeyData: root.fnHotkey }
        HotkeyRecorder { id: buildingField; width: 220; hub: root.hub; hotkeyData: root.fnHotkey }
        // The settings panel's 168: a long binding shrinks its label, then widens the field.
        HotkeyRecorder { id: longField; fieldWidth: 168; hub: root.hub; hotkeyData: root.fnHotkey }
    }
}
