import QtQuick

// A caller's own trailing view: it closes its toast itself.
Rectangle {
    objectName: "customButton"
    property QtObject toast
    property string label
    implicitWidth: 60
    implicitHeight: 24
    color: "white"
    function press() { toast.requestClose() }
}
