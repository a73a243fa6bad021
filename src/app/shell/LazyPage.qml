import QtQuick

// A page named by URL, off the start-up path: the window and its loader come up first, and the
// page's types compile on the engine's loader thread while the session restores. The page itself
// is then made in one piece. Made across many turns of the event loop (an asynchronous loader), a
// layout nested in another gets the rows of its Repeater after it completed but before its outer
// layout did; Qt 6.4 then drops the relayout for good, and the rows stay on top of each other.
Loader {
    id: root
    required property url page
    required property var properties
    readonly property Component types: Qt.createComponent(page, Component.Asynchronous)

    function make() {
        if (status === Loader.Null && types && types.status !== Component.Loading) setSource(page, properties)
    }

    Component.onCompleted: make()
    Connections {
        target: root.types
        function onStatusChanged() { root.make() }
    }
}
