import QtQuick
import Tarrow.Overlay

// Draws the application-wide alert's content over a dimmed window while it is presented.
Item {
    id: root
    anchors.fill: parent
    visible: AlertController.isPresented
    z: 100

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea { anchors.fill: parent }
    }
    AlertContentHost {
        anchors.centerIn: parent
    }
}
