import QtQuick

// How hosted content follows a visibility change: after delay, over duration.
SequentialAnimation {
    id: root

    property int delay: 0
    property int duration: NotchAnimation.duration
    property int easingType: Easing.BezierSpline

    PauseAnimation { duration: root.delay }
    NumberAnimation {
        duration: root.duration
        easing.type: root.easingType
        easing.bezierCurve: NotchAnimation.bezierCurve
    }
}
