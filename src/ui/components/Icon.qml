import QtQuick
import QtQuick.Controls.impl as Impl

// One of our own SVG symbols, tinted with `color`; leave `color` transparent for full-colour images
// ("TarrowIcon", "SystemSettings").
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
        source: root.name.length > 0 ? Qt.resolvedUrl("icons/" + root.name + ".svg") : ""
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        color: root.color
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
