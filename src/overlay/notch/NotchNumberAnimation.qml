import QtQuick

NumberAnimation {
    duration: NotchAnimation.duration
    easing.type: Easing.BezierSpline
    easing.bezierCurve: NotchAnimation.bezierCurve
}
