import QtQuick
import QtQuick.Controls.impl as Impl

// One of this module's own symbols (images/<name>.svg), tinted with `color`.
Item {
    id: root
    property string name
    property real size: 14
    property color color: "black"
    implicitWidth: size
    implicitHeight: size
    Impl.IconImage {
        anchors.fill: parent
        source: root.name.length > 0 ? "images/" + root.name + ".svg" : ""
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        color: root.color
        fillMode: Image.PreserveAspectFit
    }
}
