import QtQuick
import QtQuick.Shapes

// A ring that fills to a whole-number percentage, with the number in its middle. The number shows
// at once; the ring sweeps in shortly after the view appears and follows every change.
Item {
    id: root
    property int percentage: 0
    property real animatedPercentage: 0

    implicitWidth: 48
    implicitHeight: 48

    property bool appeared: false
    // The value given at creation sweeps in after the delay; later changes move the ring at once.
    onPercentageChanged: if (appeared) animatedPercentage = percentage
    Component.onCompleted: {
        appeared = true
        appearDelay.start()
    }
    Timer {
        id: appearDelay
        interval: 100
        onTriggered: root.animatedPercentage = root.percentage
    }
    Behavior on animatedPercentage {
        NumberAnimation { duration: 800; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.lightGrey
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: 24; centerY: 24; radiusX: 22; radiusY: 22
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: root.animatedPercentage > 0 ? Theme.systemIndigo : "transparent"
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 24; centerY: 24; radiusX: 22; radiusY: 22
                startAngle: -90
                sweepAngle: 360 * Math.max(0, root.animatedPercentage) / 100
            }
        }
    }

    Text {
        anchors.centerIn: parent
        text: qsTr("%1%").arg(root.percentage)
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.labelColor
    }
}
