import QtQuick
import Tarrow.Components

// Keeps `target` in sight in the scrolling form around it, if any: once asked (keep()) it is brought
// into sight at once and again whenever the form makes room or moves it, until the user scrolls the
// form or it is let go (release()). Invisible, so a positioner leaves it out.
Item {
    id: root
    required property Item target
    property bool pending: false

    // The scrolling form around the target, if any.
    readonly property Flickable flick: {
        for (let p = root.target ? root.target.parent : null; p; p = p.parent)
            if (p instanceof Flickable) return p
        return null
    }
    function keep() {
        pending = true
        reveal()
    }
    function release() { pending = false }
    function reveal() {
        if (!pending || !flick || !flick.interactive) return
        Utilities.bringIntoSight(flick, target, 0)
    }

    visible: false
    Connections {
        target: root.target
        function onYChanged() { root.reveal() }
        function onHeightChanged() { root.reveal() }
    }
    Connections {
        target: root.flick
        function onHeightChanged() { root.reveal() }
        function onContentHeightChanged() { root.reveal() }
        function onInteractiveChanged() { root.reveal() }
        function onMovementStarted() { root.pending = false }
    }
}
