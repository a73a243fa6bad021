import QtQuick
import QtQuick.Templates as T

// Leaves its content as it is and only shrinks it while pressed; for icon, link and text buttons.
T.AbstractButton {
    id: root
    property real pressedScale: 0.97
    // The corner radius of the keyboard-focus ring.
    property real focusRadius: 4

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.family: Theme.fontFamily

    scale: pressed ? pressedScale : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }

    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.primary
    }

    FocusRing { cornerRadius: root.focusRadius }
    PointingHandCursor {}
}
