pragma Singleton
import QtQuick

// The named colours, system colours and fonts every view of the application refers to.
QtObject {
    // Named colours
    readonly property color primary: "#5B47E0"
    readonly property color black: "#1D1B26"
    readonly property color grey: "#8E8C99"
    readonly property color lightGrey: "#DCDBE3"
    readonly property color lightPurple: "#C8BFFA"
    readonly property color divider: "#ECEBF1"
    readonly property color green: "#2FB463"

    // System colours
    readonly property color systemGray: "#8E8E93"
    readonly property color systemRed: "#FF3B30"
    readonly property color systemYellow: "#FFCC00"
    readonly property color systemGreen: "#34C759"
    readonly property color systemIndigo: "#5856D6"
    readonly property color labelColor: "#1D1B26"
    readonly property color bubbleBlue: Qt.rgba(0, 122 / 255, 1, 1)

    // Fonts
    readonly property string fontFamily: "Noto Sans"
    readonly property int defaultFontSize: 13

    function named(name) {
        switch (name) {
        case "Primary": return primary
        case "Black": return black
        case "Grey": return grey
        case "Light Grey": return lightGrey
        case "Light Purple": return lightPurple
        case "Divider": return divider
        case "Green": return green
        }
        return "transparent"
    }

    function withOpacity(c, opacity) { return Qt.rgba(c.r, c.g, c.b, c.a * opacity) }
}
