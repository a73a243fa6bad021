pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// A drawing of a mail composer whose only live part is the message body.
Item {
    id: root
    readonly property alias emailText: body.text
    readonly property alias isTextEditorFocused: body.editorFocused

    implicitHeight: 260
    Layout.fillWidth: true
    Layout.preferredHeight: 260

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title bar: top corners rounded like the outline, bottom corners square.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: titleText.implicitHeight + 16
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 8
                radius: 8
                color: Theme.lightGrey
            }
            Text {
                id: titleText
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "New Message"
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.black
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 0

            Repeater {
                model: [["To:", "Marlo Brandt"], ["Subject:", "My First Tarrow Message!"]]
                delegate: Item {
                    id: row
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredHeight: rowContent.implicitHeight + 20
                    RowLayout {
                        id: rowContent
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            text: row.modelData[0]
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.black
                            opacity: 0.6
                        }
                        Text {
                            text: row.modelData[1]
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.black
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "white"
                MockTextEditor {
                    id: body
                    objectName: "body"
                    anchors.fill: parent
                    textTop: 8
                    textBottom: 8
                    sampleLeft: 5
                    sampleRight: 5
                    sampleTop: 8
                    sample: "Hi Marlo,\n\nI'm looking forward to working with you. Are you available to meet at 3 pm on Friday?\n\nBest,\nOsric"
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.divider
    }
}
