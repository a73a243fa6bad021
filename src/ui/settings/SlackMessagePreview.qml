import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A work-chat window: title bar, then one message with avatar, sender and up to three lines of example.
PreviewFrame {
    id: root
    property string example
    readonly property string senderName: "Maya Lindqvist"

    previewWidth: 180
    previewHeight: 95

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: titleRow.implicitHeight + 18
            RowLayout {
                id: titleRow
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 9
                anchors.bottomMargin: 9
                spacing: 5
                Image {
                    source: "images/SlackOnboarding.svg"
                    sourceSize: Qt.size(22, 22)
                    Layout.preferredWidth: 11
                    Layout.preferredHeight: 11
                }
                Text {
                    text: "Slack"
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: "#C7C7E5"
                }
                Item { Layout.fillWidth: true }
            }
            Rectangle {
                width: parent.width
                height: 1
                y: parent.height - 0.5
                color: Theme.lightPurple
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 11
            Layout.bottomMargin: 7
            spacing: 7
            Rectangle {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 29
                Layout.preferredHeight: 29
                radius: 5.5
                color: "#E3E3FF"
                clip: true
                Image {
                    anchors.centerIn: parent
                    width: 18
                    height: 23
                    source: "images/Memoji.svg"
                    sourceSize: Qt.size(36, 46)
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.senderName
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.bold: true
                    color: "#373667"
                }
                Text {
                    objectName: "exampleText"
                    Layout.fillWidth: true
                    text: root.example
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    color: "#373667"
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
