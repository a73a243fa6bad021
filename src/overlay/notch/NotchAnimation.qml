pragma Singleton
import QtQml

// The animation of the notch's visibility changes: a cubic curve through (0.16, 1) and (0.3, 1).
QtObject {
    readonly property int duration: 550
    readonly property list<real> bezierCurve: [0.16, 1.0, 0.3, 1.0, 1.0, 1.0]
}
