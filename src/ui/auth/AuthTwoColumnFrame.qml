import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Components

// The frame of the log-in, registration and single sign-on pages: logo, form block and link row
// on the left, the picture exactly 400 wide on the right.
Item {
    id: root
    default property alias form: formColumn.data
    property alias prompt: linkRow.prompt
    property alias linkText: linkRow.linkText
    readonly property alias formBlock: formBlock
    readonly property alias picture: picture
    signal linkClicked()

    Item {
        id: left
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: pictureColumn.left }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 8

            AuthImage {
                name: "TarrowLogo"
                Layout.preferredHeight: 24
                Layout.preferredWidth: 90
                Layout.alignment: Qt.AlignLeft
            }
            Item { Layout.fillHeight: true }
            // At most 400 by 440; taller content (a long error) scrolls inside the block, so the
            // title keeps its place under the logo and the link row stays clear of the form.
            Flickable {
                id: formBlock
                objectName: "formBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 400
                Layout.preferredHeight: Math.min(440, formColumn.implicitHeight)
                contentWidth: width
                contentHeight: formColumn.implicitHeight
                interactive: contentHeight > height
                clip: interactive
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: formBlock.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                ColumnLayout {
                    id: formColumn
                    x: 32
                    width: formBlock.width - 64
                    spacing: 20
                }
            }
            Item { Layout.fillHeight: true }
            BottomLinkRow {
                id: linkRow
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.linkClicked()
            }
        }
    }

    Item {
        id: pictureColumn
        width: 400
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        Rectangle {
            id: picture
            objectName: "picture"
            anchors.fill: parent
            anchors.margins: 12
            radius: 8
            clip: true
            color: Theme.lightPurple
            layer.enabled: true
            layer.smooth: true
            AuthImage {
                anchors.fill: parent
                name: "RegistrationView"
                fillMode: Image.Stretch
            }
        }
    }
}
