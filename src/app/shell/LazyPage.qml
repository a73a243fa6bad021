import QtQuick

// A page named by URL, compiled and made off the start-up path: the window and its loader come up
// first, and the page's types load on the engine's loader thread while the session restores.
Loader {
    required property url page
    required property var properties
    asynchronous: true
    Component.onCompleted: setSource(page, properties)
}
