import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// One page of the sidebar; highlighted while the selection holds exactly its title.
SidebarButton {
    id: root
    property string iconName
    property string title
    property bool selected: false

    objectName: "page " + title
    Layout.fillWidth: true
    implicitHeight: 36
    padding: 8
    contentItem: RowLayout {
        spacing: 12
        Item {
            implicitWidth: 16; implicitHeight: 16
            Icon { anchors.centerIn: parent; name: root.iconName; size: 16; color: root.selected ? "white" : Theme.black }
        }
        Text {
            text: root.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: root.selected ? Font.Medium : Font.Normal
            color: root.selected ? "white" : Theme.black
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: 6
        color: root.selected ? Theme.black : Qt.rgba(0, 0, 0, root.hovered ? 0.05 : 0)
    }
}
