import QtQuick
import Tarrow.Notch

// Draws a notch message's icon in the space it is given.
Item {
    id: root

    property dynamicNotchInfoIcon icon
    property dynamicNotchStyle notchStyle
    // White on the black notch and pill unless the icon has a colour of its own.
    readonly property color tint: icon.hasColor ? icon.color : "white"

    Image {
        visible: root.icon.kind === "image"
        anchors.fill: parent
        anchors.margins: 3
        source: visible ? root.icon.image : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Image {
        objectName: "symbol"
        visible: root.icon.kind === "systemImage"
        anchors.fill: parent
        anchors.margins: 3
        opacity: root.tint.a
        source: visible ? "image://notchsymbol/" + Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 1).toString().substring(1)
                          + "/" + root.icon.systemName : ""
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    ProgressRing {
        objectName: "progressRing"
        visible: root.icon.kind === "progress"
        anchors.fill: parent
        progress: visible ? root.icon.progress : null
        color: root.tint
        thickness: 5

        Loader {
            anchors.centerIn: parent
            sourceComponent: parent.visible ? root.icon.overlay : null
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.icon.kind === "customView" ? root.icon.view : null
    }
}
