import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dictionary

// One term in display mode; team terms carry a badge and no edit or delete.
Item {
    id: root
    property string term
    property string replacementTerm
    property bool hasReplacement: false
    property bool isReplacement: false
    property bool isTeam: false
    signal edit()
    signal remove()

    implicitHeight: content.implicitHeight + 28

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        ColumnLayout {
            id: block
            Layout.maximumWidth: 584
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 6
                Text { text: root.term; textFormat: Text.PlainText; font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.black }
                Rectangle {
                    objectName: "teamBadge"
                    visible: root.isTeam
                    implicitWidth: badge.implicitWidth + 12; implicitHeight: badge.implicitHeight + 4
                    radius: 4; color: "#6D4AFF" // "TarrowPurple"
                    Text { id: badge; anchors.centerIn: parent; text: "TEAM"; color: "white"
                           font.family: Theme.fontFamily; font.pixelSize: 10; font.weight: Font.DemiBold }
                }
            }
            Text {
                visible: root.isReplacement && root.hasReplacement
                text: "→ " + root.replacementTerm
                textFormat: Text.PlainText
                font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.grey
            }
        }
        Item { Layout.fillWidth: true }
        RowLayout {
            spacing: 8
            Item {
                implicitWidth: 24; implicitHeight: 24
                SimpleScaleButton {
                    objectName: "editButton"
                    visible: !root.isTeam
                    anchors.centerIn: parent
                    contentItem: Icon { name: "pencil"; size: 14; color: "gray" }
                    onClicked: root.edit()
                }
            }
            Item {
                implicitWidth: 24; implicitHeight: 24
                SimpleScaleButton {
                    objectName: "deleteButton"
                    visible: !root.isTeam
                    anchors.centerIn: parent
                    contentItem: Icon { name: "trash"; size: 14; color: "gray" }
                    onClicked: root.remove()
                }
            }
        }
    }
}
