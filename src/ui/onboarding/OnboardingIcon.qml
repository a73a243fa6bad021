import QtQuick
import QtQuick.Controls.impl as Impl
import Tarrow.Components

// One of the flow's own symbols (icons/<name>.svg), tinted with `color`.
Item {
    id: root
    property string name
    property real size: 14
    property color color: Theme.black

    implicitWidth: size
    implicitHeight: size

    Impl.IconImage {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: Qt.resolvedUrl("icons/" + root.name + ".svg")
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        color: root.color
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
