import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// The announcement above the page: the message (rich text made from its Markdown, links underlined)
// in white on the severity's colour, which every severity's colour is dark enough to carry.
Rectangle {
    id: root
    property bool shown: false
    property string message
    property color bannerColor: "#007AFF"
    signal closed()
    signal linkActivated(string link)

    color: bannerColor
    clip: true
    implicitHeight: shown ? row.implicitHeight + 16 : 0
    opacity: shown ? 1 : 0
    visible: implicitHeight > 0.5
    Behavior on implicitHeight { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        Text {
            objectName: "bannerText"
            Layout.maximumWidth: root.width - 80
            text: root.message
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            onLinkActivated: link => root.linkActivated(link)
            HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
        Item { Layout.fillWidth: true }
        SimpleScaleButton {
            objectName: "bannerClose"
            Layout.rightMargin: 8
            // Room round the cross for a white ring, which every banner colour carries.
            padding: 4
            focusRadius: 10
            focusColor: "white"
            contentItem: Icon { name: "xmark"; size: 12; color: "white" }
            onClicked: root.closed()
        }
    }
}
