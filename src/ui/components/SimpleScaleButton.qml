import QtQuick
import QtQuick.Templates as T

// Leaves its content as it is and only shrinks it while pressed; for icon, link and text buttons.
T.AbstractButton {
    id: root
    property real pressedScale: 0.97
    // The corner radius of the keyboard-focus ring.
    property real focusRadius: 4
    // The ring's colour: white where the button sits on a coloured ground.
    property color focusColor: Theme.primary
    // False for a choice in a panel whose Return is its default button: Return goes on to the panel.
    property bool returnPresses: true
    function returnKey(event) {
        if (returnPresses) Opener.pressByKey(root)
        else event.accepted = false
    }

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

    // Space, Return and Enter press the button alike; a panel it opens gives focus back to it.
    Keys.onSpacePressed: event => { Opener.note(root, true); event.accepted = false }
    Keys.onReturnPressed: event => root.returnKey(event)
    Keys.onEnterPressed: event => root.returnKey(event)
    onPressed: if (Opener.control !== root) Opener.note(root, false)
    onReleased: Opener.release(root)
    onCanceled: Opener.release(root)

    FocusRing { cornerRadius: root.focusRadius; border.color: root.focusColor }
    PointingHandCursor {}
}
