import QtQuick
import QtQuick.Shapes

// The tail of a chat bubble: a rounded drop spanning the full width, touching the top edge at its
// middle and reaching down to 0.65 of the height.
Shape {
    id: root
    property color color: Theme.bubbleBlue
    implicitWidth: 12
    implicitHeight: 12

    ShapePath {
        fillColor: root.color
        strokeColor: "transparent"
        startX: 0; startY: 0.5 * root.height
        PathCubic {
            x: 0.5 * root.width; y: 0
            control1X: 0.2 * root.width; control1Y: 0.3 * root.height
            control2X: 0.3 * root.width; control2Y: 0.1 * root.height
        }
        PathCubic {
            x: root.width; y: 0.5 * root.height
            control1X: 0.7 * root.width; control1Y: 0.1 * root.height
            control2X: 0.8 * root.width; control2Y: 0.3 * root.height
        }
        PathCubic {
            x: 0; y: 0.5 * root.height
            control1X: 0.8 * root.width; control1Y: 0.7 * root.height
            control2X: 0.2 * root.width; control2Y: 0.7 * root.height
        }
    }
}
