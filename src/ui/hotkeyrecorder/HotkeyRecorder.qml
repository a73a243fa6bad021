pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl as Impl
import Tarrow.Components
import Tarrow.HotkeyRecorder

// The field that shows a hotkey and, when clicked, records the next combination held. The hotkey
// it shows and writes is `hotkeyData` (a recorded value; containers keep their setting in sync
// through onHotkeyDataChanged).
Item {
    id: root

    required property HotkeyRecorderHub hub
    property var hotkeyData // a hotkey record as the settings' JSON map
    property int verticalPadding: 6
    property bool startRecordingOnAppear: false
    property var existingHotkeys: [] // such records
    property string hotkeyType: ""
    readonly property HotkeyRecorderModel recorderModel: model

    // A combination was refused (its error toast is showing).
    signal invalidCombination()
    // Escape ended the recording before any key was recorded.
    signal recordingCancelled()

    // The field's width as its container asks for it. The label shrinks to fit it, down to
    // `minimumLabelSize`; a binding too long even then widens the field rather than being cut.
    property int fieldWidth: 160
    readonly property int minimumLabelSize: 10

    implicitWidth: Math.max(fieldWidth, Math.ceil(shortestLabel.advanceWidth) + field.leftPadding + field.rightPadding)
    implicitHeight: field.implicitHeight

    TextMetrics {
        id: shortestLabel
        font.family: field.font.family
        font.pixelSize: root.minimumLabelSize
        text: field.text
    }

    HotkeyRecorderModel {
        id: model
        hub: root.hub
        existingHotkeys: root.existingHotkeys
        hotkeyType: root.hotkeyType
        onHotkeyUpdated: hotkey => root.hotkeyData = hotkey
        onInvalidCombination: root.invalidCombination()
        onRecordingCancelled: root.recordingCancelled()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SettingsButton {
            id: field
            objectName: "recorderField"
            Layout.preferredWidth: root.width
            Layout.alignment: Qt.AlignVCenter
            // The label's own padding comes on top of the button style's 6.
            topPadding: 6 + root.verticalPadding
            bottomPadding: 6 + root.verticalPadding
            // Room for the pencil, so a long binding ends before it; the label stays centred.
            leftPadding: 22
            rightPadding: 22
            text: model.isRecording ? model.currentDisplay : model.displayText(root.hotkeyData)
            onClicked: model.isRecording ? model.stopRecording() : model.startRecording()
            // Where keys reach the window while recording (no keyboard tap), Escape still only
            // cancels the recording, not the panel around it.
            Keys.onEscapePressed: event => {
                if (model.isRecording) model.cancelRecording()
                else event.accepted = false
            }

            contentItem: Text {
                objectName: "recorderLabel"
                text: field.text
                font.family: field.font.family
                font.pixelSize: field.font.pixelSize
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: root.minimumLabelSize
                color: model.isRecording && model.currentDisplay === "Press key(s)" ? Theme.grey : Theme.black
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Rectangle {
                objectName: "recordingOutline"
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: model.isRecording ? Theme.withOpacity(Theme.primary, 0.3) : "transparent"
            }

            Impl.IconImage {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                source: "qrc:/Tarrow/HotkeyRecorder/icons/pencil.svg"
                sourceSize: Qt.size(20, 20)
                color: Theme.withOpacity(Theme.grey, 0.4)
            }
        }
    }

    Component.onCompleted: if (root.startRecordingOnAppear) model.startRecording()
    Component.onDestruction: model.stopRecording()
    onVisibleChanged: if (!visible) model.stopRecording()
}
