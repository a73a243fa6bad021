import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects

// The small white bordered button of settings rows and pickers.
T.AbstractButton {
    id: root
    readonly property bool isHovering: hovered

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: 12
    topPadding: 6
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Layout.fillWidth: true

    scale: pressed ? 0.98 : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }

    contentItem: Text {
        text: root.text
        font: root.font
        color: Theme.black
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 8
        color: root.isHovering || root.pressed ? Theme.withOpacity(Theme.lightGrey, 0.3) : "white"
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.InOutQuad } }
        border.width: 1
        border.color: Theme.withOpacity(Theme.grey, 0.3)
        layer.enabled: true
        layer.effect: DropShadow {
            color: Theme.withOpacity(Theme.black, 0.05)
            radius: 1
            samples: 3
            verticalOffset: 3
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

    FocusRing { cornerRadius: 8 }
    PointingHandCursor {}
}
