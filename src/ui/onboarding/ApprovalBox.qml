import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// "Is this right?": a question, the button that opens the editor and "Yes".
Rectangle {
    id: root
    property string question
    property string changeText
    signal change()
    signal approve()

    objectName: "approvalBox"
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: Theme.lightPurple

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.question
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.black
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            ScaleButton {
                objectName: "changeButton"
                text: root.changeText
                textColor: Theme.withOpacity(Theme.black, 0.9)
                backgroundColor: Theme.lightGrey
                Layout.fillWidth: false
                onClicked: root.change()
            }
            ScaleButton {
                objectName: "yesButton"
                text: "Yes"
                textColor: "white"
                backgroundColor: Theme.black
                Layout.fillWidth: false
                Layout.preferredWidth: 124
                onClicked: root.approve()
            }
        }
    }
}
