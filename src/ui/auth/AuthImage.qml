import QtQuick
import QtQuick.Controls.impl as Impl

// One of the sign-in flow's own pictures and symbols; a symbol takes `color` when one is set.
Item {
    id: root
    property string name
    property color color: "transparent"
    property int fillMode: Image.PreserveAspectFit

    Image {
        anchors.fill: parent
        visible: root.color.a === 0
        source: visible ? Qt.resolvedUrl("images/" + root.name + ".svg") : ""
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        fillMode: root.fillMode
        smooth: true
    }
    Impl.IconImage {
        anchors.fill: parent
        visible: root.color.a !== 0
        source: visible ? Qt.resolvedUrl("images/" + root.name + ".svg") : ""
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        color: root.color
        fillMode: Image.PreserveAspectFit
    }
}
