import QtQuick
import Tarrow.Components

// One read-only line of the password rules: a check box and its text.
Row {
    id: root
    property bool checked
    property string text

    spacing: 6

    Item {
        width: 16
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Checkmark {
            anchors.centerIn: parent
            size: 12
            isChecked: root.checked
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: Theme.withOpacity(Theme.black, 0.9)
        font.family: Theme.fontFamily
        font.pixelSize: 10
    }
}
