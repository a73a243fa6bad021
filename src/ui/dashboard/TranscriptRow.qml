pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// One saved dictation: actions, date, and its text (or why there is none).
Item {
    id: root
    required property int index
    required property string transcriptId
    required property string text
    required property string dateText
    required property int kind        // 0 text, 1 failed, 2 silent
    required property bool showMore
    required property bool isLoading
    required property bool isLast
    required property TranscriptsViewModel viewModel
    property bool entrance: true
    property bool isExpanded: false

    // Delete pressed: the history asks for confirmation in the alert host.
    signal deleteRequested()

    objectName: "row " + index
    implicitHeight: column.implicitHeight + 28 + (isLast ? 0 : 1)
    // On first display rows enter one after another; rows made later start in place (no change).
    opacity: entrance ? 1 : 0
    Behavior on opacity {
        SequentialAnimation {
            PauseAnimation { duration: Math.max(0, root.index) * 100 }
            NumberAnimation { duration: 400; easing.type: Easing.OutBack }
        }
    }
    transform: Translate {
        y: root.entrance ? 0 : 10
        Behavior on y {
            SequentialAnimation {
                PauseAnimation { duration: Math.max(0, root.index) * 100 }
                SpringAnimation { spring: 4; damping: 0.7 }
            }
        }
    }

    // Plain columns, not layouts: wrapped text must report the height it takes at this width.
    Column {
        id: column
        anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
        anchors.topMargin: 14
        spacing: 16

        RowLayout {
            width: parent.width
            spacing: 32
            RowLayout {
                Layout.maximumWidth: 504
                spacing: 8
                SimpleScaleButton {
                    objectName: "retranscribe"
                    enabled: !root.isLoading
                    opacity: enabled ? 1 : 0.5
                    contentItem: Rectangle {
                        implicitWidth: reRow.implicitWidth + 10; implicitHeight: reRow.implicitHeight + 8
                        radius: 6; color: Theme.lightGrey
                        RowLayout {
                            id: reRow
                            anchors.verticalCenter: parent.verticalCenter
                            x: 4
                            spacing: 4
                            Icon { name: "waveform"; size: 16 }
                            Text { text: "Re-transcribe"; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
                        }
                    }
                    onClicked: root.viewModel.retranscribeId(root.transcriptId)
                }
                VerticalDivider { Layout.fillHeight: false; Layout.preferredHeight: 16; Layout.leftMargin: 6 }
                SimpleScaleButton {
                    objectName: "copy"
                    Layout.leftMargin: 6
                    pressedScale: 0.93
                    contentItem: Icon { name: "doc.on.doc"; size: 12; color: Theme.grey }
                    onClicked: root.viewModel.copyTranscript(root.transcriptId)
                }
                SimpleScaleButton {
                    objectName: "delete"
                    Layout.leftMargin: 8
                    pressedScale: 0.93
                    contentItem: Icon { name: "trash"; size: 12; color: Theme.grey }
                    onClicked: root.deleteRequested()
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                text: root.dateText
                horizontalAlignment: Text.AlignRight
                font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.grey
            }
        }

        Column {
            width: parent.width
            spacing: 4

            Column {
                objectName: "shimmer"
                visible: root.isLoading
                width: parent.width
                spacing: 8
                Repeater {
                    model: [1.0, 0.6]
                    Shimmer {
                        id: bar
                        required property real modelData
                        isActive: root.isLoading
                        Rectangle { width: column.width * bar.modelData; height: 14; radius: 4; color: Theme.lightGrey }
                    }
                }
            }
            Text {
                objectName: "transcriptText"
                visible: !root.isLoading
                width: parent.width
                text: root.kind === 1 ? "Recording failed to transcribe."
                    : root.kind === 2 ? "Recording was silent" : root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // No elide: inside a layout it would cut the text to the first line's height.
                maximumLineCount: root.kind === 0 && !root.isExpanded ? 3 : 1000
                font.family: Theme.fontFamily; font.pixelSize: 14
                color: root.kind === 1 ? "red" : root.kind === 2 ? Qt.rgba(0.11, 0.11, 0.15, 0.3) : Theme.black
            }
            SimpleScaleButton {
                objectName: "showMore"
                visible: !root.isLoading && root.showMore
                text: root.isExpanded ? "Show less" : "Show more"
                font.pixelSize: 12
                contentItem: Text { text: parent.text; font: parent.font; color: "#7B61FF" }
                onClicked: root.isExpanded = !root.isExpanded
            }
        }
    }

    HorizontalDivider {
        visible: !root.isLast
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
    }
}
