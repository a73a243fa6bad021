import QtQuick
import Qt5Compat.GraphicalEffects

// The shared box of the text inputs: white padded content, clipped to its corners, centred in a frame
// of `boxHeight` that carries the border, the focus glow and the focus ring of `focusTarget` (the
// editor inside, a Tab stop). A click anywhere focuses `focusTarget`.
Item {
    id: root
    property bool focused: false
    property real boxHeight: 36
    property real cornerRadius: 8
    property color borderColor: Theme.divider
    property color accentColor: Theme.withOpacity(Theme.primary, 0.4)
    property real leftInset: 16
    property real rightInset: 16
    property Item focusTarget
    default property alias content: row.data

    implicitWidth: row.implicitWidth + leftInset + rightInset
    implicitHeight: boxHeight

    RectangularGlow {
        anchors.fill: frame
        glowRadius: root.focused ? 4 : 0
        cornerRadius: root.cornerRadius + glowRadius
        color: Theme.withOpacity(Theme.divider, root.focused ? 0.08 : 0)
        Behavior on glowRadius { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        id: fill
        width: parent.width
        height: Math.min(parent.height, row.implicitHeight + 16)
        anchors.verticalCenter: parent.verticalCenter
        radius: root.cornerRadius
        color: "white"
    }
    Row {
        id: row
        x: root.leftInset
        width: parent.width - root.leftInset - root.rightInset
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: root.focused ? root.accentColor : root.borderColor
        Behavior on border.color { ColorAnimation { duration: 400; easing.type: Easing.OutQuad } }
    }
    FocusRing { focusItem: root.focusTarget; cornerRadius: root.cornerRadius }
    TapHandler {
        onTapped: if (root.focusTarget) root.focusTarget.forceActiveFocus(Qt.MouseFocusReason)
    }
}
