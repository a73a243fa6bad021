import QtQuick
import Qt5Compat.GraphicalEffects
import Tarrow.Components

// The common frame of the style previews: a fixed-size white card with a faint purple shadow.
Item {
    id: root
    default property alias content: card.data
    property real previewWidth: 180
    property real previewHeight: 120

    implicitWidth: previewWidth
    implicitHeight: previewHeight
    width: previewWidth
    height: previewHeight

    RectangularGlow {
        anchors.fill: card
        glowRadius: 1
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: Qt.rgba(0x9C / 255, 0x6A / 255, 1, 0.13)
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 8
        color: "white"
        clip: true
    }
}
