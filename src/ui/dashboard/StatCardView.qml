import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// One statistic of the home page: caption, icon tile and compact number.
ColumnLayout {
    id: root
    property string title
    property string numberText
    property string icon
    spacing: 8
    Text { text: root.title; font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.black }
    RowLayout {
        spacing: 16
        Rectangle {
            implicitWidth: 32; implicitHeight: 32; radius: 8
            color: "#EFEEF4" // "Figma Grey"
            Icon { anchors.centerIn: parent; name: root.icon; size: 18 }
        }
        Text {
            objectName: "statNumber"
            text: root.numberText
            font.family: Theme.fontFamily; font.pixelSize: 24; font.weight: Font.Medium
            color: Theme.primary
        }
    }
}
