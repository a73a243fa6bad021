import QtQuick
import QtQuick.Controls.impl as Impl

// One of the notch's own SVG symbols, tinted with `color`.
Item {
    id: root
    property string name
    property real size: 12
    property color color: "white"

    implicitWidth: size
    implicitHeight: size

    Impl.IconImage {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: root.name.length > 0 ? Qt.resolvedUrl("symbols/" + root.name + ".svg") : ""
        sourceSize: Qt.size(Math.ceil(root.size * 3), Math.ceil(root.size * 3))
        color: root.color
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
