import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A settings row: title and description on the left, the row's control at the top right. `icon`
// and `trailingContentLocation` are accepted and not drawn.
RowLayout {
    id: root
    property string title
    property string description
    property string icon
    property string trailingContentLocation: "top"
    default property alias trailingContent: trailing.data

    spacing: 24
    Layout.fillWidth: true

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: 8
        Text {
            objectName: "cardTitle"
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.black
        }
        Text {
            objectName: "cardDescription"
            Layout.fillWidth: true
            text: root.description
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.black
        }
    }
    Item {
        id: trailing
        objectName: "trailingContent"
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
