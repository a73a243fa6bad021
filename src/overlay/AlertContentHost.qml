import QtQuick
import Tarrow.Components
import Tarrow.Overlay

// The alert host's slot for the presented view. While shown it holds keyboard focus, so Escape
// closes the alert (through the view's cancel() when it has one) and Return runs the view's
// accept() where the view has a default button; Tab goes round the alert's own controls only;
// a view's `initialFocusItem` takes focus on open. On close focus goes back to the control that
// opened the alert (or, for an alert nobody pressed a control for, where it was), so the next Tab
// starts there; its ring shows only when the alert was opened from the keyboard.
FocusScope {
    id: root
    objectName: "alertContent"
    // The host's controller: the application-wide one unless a test brings its own.
    property AlertController controller: AlertController
    property Item returnFocusTo: null
    property bool returnWithRing: false
    readonly property alias item: loader.item
    readonly property alias active: loader.active

    width: loader.width
    height: loader.height
    opacity: active ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 200 }
    }

    // Tab from the alert's last control lands here and goes round to its first; Backtab from the
    // first lands on the sentinel before and goes round to the last.
    Item {
        id: before
        activeFocusOnTab: root.active
        onActiveFocusChanged: if (activeFocus) root.focusEdge(after, false)
    }
    Loader {
        id: loader
        active: root.controller.isPresented && root.controller.content !== null
        sourceComponent: root.controller.content
        focus: true
        onLoaded: {
            const focused = root.Window.activeFocusItem
            if (Opener.control) {
                root.returnFocusTo = Opener.control
                root.returnWithRing = Opener.fromKeyboard
            } else {
                root.returnFocusTo = focused
                root.returnWithRing = focused !== null && focused.visualFocus === true
            }
            root.forceActiveFocus(Qt.PopupFocusReason)
            const first = root.item ? root.item.initialFocusItem : null
            if (first) first.forceActiveFocus(Qt.TabFocusReason)
        }
        onActiveChanged: {
            if (active || !root.returnFocusTo) return
            const target = root.returnFocusTo
            root.returnFocusTo = null
            if (target.visible && target.enabled)
                target.forceActiveFocus(root.returnWithRing ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
    Item {
        id: after
        activeFocusOnTab: root.active
        onActiveFocusChanged: if (activeFocus) root.focusEdge(before, true)
    }

    function focusEdge(from, forward) {
        const next = from.nextItemInFocusChain(forward)
        if (next && next !== before && next !== after) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else loader.forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onEscapePressed: {
        if (root.item && typeof root.item.cancel === "function") root.item.cancel()
        else root.controller.dismiss()
    }
    // Tab while no control of the alert has focus yet.
    Keys.onTabPressed: root.focusEdge(before, true)
    Keys.onBacktabPressed: root.focusEdge(after, false)
    Keys.onReturnPressed: event => root.runDefault(event)
    Keys.onEnterPressed: event => root.runDefault(event)

    function runDefault(event) {
        if (root.item && typeof root.item.accept === "function") root.item.accept()
        else event.accepted = false
    }
}
