pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Tarrow.Components

// The loader: the logo inside a faint ring, an outer arc turning clockwise once a second and an
// inner arc turning the other way while it swells to 105 % and back.
Item {
    id: root

    property real outerRotation: 0
    property real rotationSecondary: 0
    property real innerScale: 1.0
    // The turns run only while the loader can be seen.
    readonly property bool animating: visible && Window.visibility !== Window.Hidden
                                      && Window.visibility !== Window.Minimized

    component Arc: Shape {
        id: arc
        property real diameter: 60
        property real from: 0
        property real to: 1
        property color stroke: Theme.primary
        property real lineWidth: 3
        property int cap: ShapePath.RoundCap
        width: diameter
        height: diameter
        antialiasing: true
        ShapePath {
            strokeColor: arc.stroke
            strokeWidth: arc.lineWidth
            fillColor: "transparent"
            capStyle: arc.cap
            PathAngleArc {
                centerX: arc.diameter / 2
                centerY: arc.diameter / 2
                radiusX: arc.diameter / 2
                radiusY: arc.diameter / 2
                // Trimmed circles start at three o'clock and run clockwise.
                startAngle: arc.from * 360
                sweepAngle: (arc.to - arc.from) * 360
            }
        }
    }

    Item {
        id: indicator
        width: 80
        height: 80
        anchors.centerIn: parent

        Arc {
            anchors.centerIn: parent
            stroke: Theme.withOpacity(Theme.lightPurple, 0.15)
            cap: ShapePath.FlatCap
        }
        Arc {
            id: outer
            anchors.centerIn: parent
            to: 0.35
            stroke: Theme.withOpacity(Theme.primary, 0.8)
            rotation: root.outerRotation
        }
        Arc {
            id: inner
            anchors.centerIn: parent
            diameter: 50
            from: 0.5
            to: 0.75
            lineWidth: 2.5
            stroke: Theme.withOpacity(Theme.primary, 0.5)
            rotation: root.rotationSecondary
            scale: root.innerScale
        }
        Image {
            anchors.centerIn: parent
            width: 30
            height: 30
            source: "images/TarrowTree.svg"
            sourceSize: Qt.size(60, 60)
            fillMode: Image.PreserveAspectFit
        }
    }

    NumberAnimation on outerRotation {
        from: 0; to: 360; duration: 1000; loops: Animation.Infinite; easing.type: Easing.InOutQuad
        running: root.animating
    }
    NumberAnimation on rotationSecondary {
        from: 0; to: -360; duration: 1000; loops: Animation.Infinite; easing.type: Easing.InOutQuad
        running: root.animating
    }
    SequentialAnimation on innerScale {
        loops: Animation.Infinite
        running: root.animating
        NumberAnimation { from: 1.0; to: 1.05; duration: 1500; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1.05; to: 1.0; duration: 1500; easing.type: Easing.InOutQuad }
    }
}
