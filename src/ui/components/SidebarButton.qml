import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects

// A hover-highlighted row of the dashboard sidebar. Leaves the cursor alone.
T.AbstractButton {
    id: root
    readonly property bool isHovering: hovered

    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pixelSize: 13
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 8

    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.black
        scale: root.pressed ? 0.96 : 1.0
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
    }

    background: Rectangle {
        radius: 6
        color: Qt.rgba(0, 0, 0, root.isHovering ? 0.05 : 0)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        layer.enabled: true
        layer.effect: DropShadow {
            color: Qt.rgba(0, 0, 0, root.isHovering ? 0.12 : 0.08)
            radius: root.isHovering ? 3 : 2
            samples: 9
            verticalOffset: root.isHovering ? 1 : 0.5
            transparentBorder: true
        }
    }
    // Space, Return and Enter press the button alike; a panel it opens gives focus back to it.
    Keys.onSpacePressed: event => { Opener.note(root, true); event.accepted = false }
    Keys.onReturnPressed: Opener.pressByKey(root)
    Keys.onEnterPressed: Opener.pressByKey(root)
    onPressed: if (Opener.control !== root) Opener.note(root, false)
    onReleased: Opener.release(root)
    onCanceled: Opener.release(root)

    FocusRing { cornerRadius: 6 }
}
