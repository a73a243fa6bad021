import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tarrow.Components

// The frame of the log-in, registration and single sign-on pages: logo, form block and link row
// on the left, the picture exactly 400 wide on the right.
Item {
    id: root
    default property alias form: formColumn.data
    property alias formFooter: footer.data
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
            Item { id: spaceAbove; Layout.fillHeight: true }
            // At most 400 by 440 in the layout. Taller content (a log-in form with an error line)
            // spills evenly into the free space above and below, keeping 12 of it clear; what still
            // does not fit (a long error) scrolls with its bar always shown, so the title keeps its
            // place under the logo, the link row its own, and nothing is cut off unseen. The footer
            // (the provider buttons under their "Or continue with") stays whole under the scrolled
            // part, so the line is never in sight without its buttons.
            Item {
                id: formBlock
                objectName: "formBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.maximumWidth: 400
                Layout.preferredHeight: Math.min(440, formColumn.implicitHeight + footerExtent)
                readonly property real spill: Math.max(0, Math.min(spaceAbove.height, spaceBelow.height) - 12)
                readonly property real footerExtent: footer.implicitHeight > 0 ? formColumn.spacing + footer.implicitHeight : 0
                Flickable {
                    id: formScroll
                    objectName: "formScroll"
                    width: parent.width
                    height: Math.max(0, Math.min(formColumn.implicitHeight,
                                                 parent.height + 2 * parent.spill - parent.footerExtent))
                    y: (parent.height - height - parent.footerExtent) / 2
                    contentWidth: width
                    contentHeight: formColumn.implicitHeight
                    interactive: contentHeight > height + 0.5
                    clip: interactive
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: formScroll.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                    ColumnLayout {
                        id: formColumn
                        x: 32
                        width: formScroll.width - 64
                        spacing: 20
                    }
                }
                ColumnLayout {
                    id: footer
                    objectName: "formFooter"
                    x: 32
                    y: formScroll.y + formScroll.height + formColumn.spacing
                    width: formScroll.width - 64
                    spacing: formColumn.spacing
                }
            }
            Item { id: spaceBelow; Layout.fillHeight: true }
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
