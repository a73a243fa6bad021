import QtQuick
import Tarrow.Components

// One rounded label of the languages step.
Rectangle {
    id: root
    property string text
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 12
    radius: 16
    color: Theme.lightPurple
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.primary
    }
}
