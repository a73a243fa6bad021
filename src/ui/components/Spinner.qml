import QtQuick
import QtQuick.Shapes

// A small circular indeterminate spinner.
Item {
    id: root
    property color color: Theme.black
    property real lineWidth: 2
    implicitWidth: 14
    implicitHeight: 14

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: root.width / 2 - root.lineWidth; radiusY: root.height / 2 - root.lineWidth
                startAngle: 0; sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 900; loops: Animation.Infinite
            // Only while it can be seen: a hidden window's animations still tick on the main thread.
            running: root.visible && root.Window.visibility !== Window.Hidden
                     && root.Window.visibility !== Window.Minimized
        }
    }
}
