pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A mail window: three dots, the sender between two rules, then the example with its line breaks.
PreviewFrame {
    id: root
    property string example
    readonly property string senderName: "Jonas Ferreira"

    previewWidth: 180
    previewHeight: 161

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 11
            spacing: 4.5
            Row {
                Layout.leftMargin: 11
                spacing: 3.5
                Repeater {
                    model: 3
                    Rectangle { width: 3.5; height: 3.5; radius: 1.75; color: Theme.lightPurple }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.lightPurple }
            Text {
                Layout.leftMargin: 11
                text: root.senderName
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                color: "#7C7B9C"
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.lightPurple }
        }
        Text {
            objectName: "exampleText"
            Layout.topMargin: 11
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(158, implicitWidth)
            Layout.maximumWidth: 158
            text: root.example
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 10
            // The type's own line spacing is taller than 9.5-point lines: eight lines (greeting to
            // signature) would run past the frame's bottom.
            lineHeight: 0.88
            color: "#373667"
        }
        Item { Layout.fillHeight: true }
    }
}
