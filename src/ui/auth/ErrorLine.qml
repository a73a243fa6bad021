import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A page model's error text in red, wrapping onto as many lines as it needs. Where the form scrolls,
// a new message is brought into sight once the form has made room for it (until the user scrolls).
Text {
    id: root
    property string message
    property bool shown: message.length > 0

    // The scrolling form around the line, if any.
    readonly property Flickable flick: {
        for (let p = root.parent; p; p = p.parent)
            if (p instanceof Flickable) return p
        return null
    }
    property bool revealPending: false
    function reveal() {
        if (!revealPending || !flick || !flick.interactive) return
        Utilities.bringIntoSight(flick, root, 0)
    }
    onMessageChanged: {
        revealPending = message.length > 0
        reveal()
    }
    onYChanged: reveal()
    onHeightChanged: reveal()
    Connections {
        target: root.flick
        function onHeightChanged() { root.reveal() }
        function onContentHeightChanged() { root.reveal() }
        function onInteractiveChanged() { root.reveal() }
        function onMovementStarted() { root.revealPending = false }
    }

    visible: shown
    text: message
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Theme.systemRed
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Layout.fillWidth: true
}
