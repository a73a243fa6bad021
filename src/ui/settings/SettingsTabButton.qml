import QtQuick
import Tarrow.Components

// A tab of the settings page: full tint when selected, half on hover, none otherwise.
SimpleScaleButton {
    id: root
    property bool isSelected: false
    signal select()

    pressedScale: 0.97
    implicitWidth: 160
    implicitHeight: label.implicitHeight + 24
    onClicked: root.select()
    Accessible.name: text

    background: Rectangle {
        objectName: "tabFill"
        width: 160
        radius: 8
        color: "#F5F7FA"
        opacity: root.isSelected ? 1 : root.hovered ? 0.5 : 0
    }
    contentItem: Item {
        Text {
            id: label
            x: 12
            y: 12
            width: 136
            text: root.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.black
            opacity: root.isSelected ? 1 : 0.7
        }
    }
}
