import QtQuick

// A round check box showing a boolean; it never changes the value itself.
Item {
    id: root
    property bool isChecked: false
    property real size: 18

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: root.isChecked ? Theme.green : "transparent"
        border.width: 1
        border.color: root.isChecked ? Theme.green : Theme.systemGray
    }
    Icon {
        anchors.centerIn: parent
        name: "checkmark"
        size: root.size * 0.5
        color: "white"
        opacity: root.isChecked ? 1 : 0
    }
}
