import QtQuick
import Tarrow.Components

// The product mark and name, fitted into the given height.
Row {
    id: root
    property real logoHeight: 32
    spacing: root.logoHeight * 0.25
    height: root.logoHeight

    Icon {
        name: "TarrowIcon"
        size: root.logoHeight
        color: "transparent"
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: "Tarrow"
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(root.logoHeight * 0.62)
        font.weight: Font.Bold
        color: Theme.black
        anchors.verticalCenter: parent.verticalCenter
    }
}
