import QtQuick
import QtQuick.Layouts

// A right-aligned blue chat bubble with a tail, as wide as its text up to `maxWidth`.
Item {
    id: root
    property string text
    property real maxWidth: 260

    // From the text alone: a layout sizes the row from it, and the bubble then follows the row.
    implicitWidth: Math.min(label.implicitWidth, Math.max(0, maxWidth - 24)) + 24
    implicitHeight: bubble.height
    Layout.fillWidth: true

    Rectangle {
        id: bubble
        objectName: "bubble"
        anchors.right: parent.right
        readonly property real textMax: Math.max(0, Math.min(root.maxWidth, root.width > 0 ? root.width : root.maxWidth) - 24)
        width: Math.min(label.implicitWidth, textMax) + 24
        height: label.height + 16
        radius: 18
        color: Theme.bubbleBlue

        Text {
            id: label
            x: 12
            y: 8
            width: Math.min(implicitWidth, bubble.textMax)
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: "white"
        }
        TailShape {
            width: 12
            height: 12
            x: bubble.width - 12 + 6
            y: bubble.height - 12 - 6
            color: Theme.bubbleBlue
        }
    }
}
