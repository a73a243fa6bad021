pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// A drawing of a notes editor: the note body is live, the formatting buttons only press.
Item {
    id: root
    readonly property alias textArea: body.text
    readonly property alias isTextEditorFocused: body.editorFocused

    implicitHeight: 260
    Layout.fillWidth: true
    Layout.preferredHeight: 260

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 0

            Text {
                text: "Grocery List"
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.black
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "white"
                MockTextEditor {
                    id: body
                    objectName: "body"
                    anchors.fill: parent
                    textLeft: -1
                    textTop: 16
                    textBottom: 16
                    lineSpacing: 4
                    sampleLeft: 4
                    sampleRight: 4
                    sampleTop: 16
                    sample: "I want to grab 3 things at the grocery store\n1. Milk for the cake\n2. Eggs for breakfast\n3. White bread"
                }
            }
        }

        Rectangle {
            objectName: "toolbar"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: tools.implicitWidth + 24
            implicitHeight: tools.implicitHeight + 16
            radius: 10
            color: "white"
            border.width: 1
            border.color: Theme.divider
            RowLayout {
                id: tools
                anchors.centerIn: parent
                spacing: 16
                Repeater {
                    model: ["bold", "italic", "text.alignleft", "text.aligncenter", "text.alignright",
                            "textformat.size", "photo"]
                    delegate: SimpleScaleButton {
                        id: tool
                        required property string modelData
                        objectName: "tool_" + modelData
                        pressedScale: 0.9
                        focusPolicy: Qt.NoFocus
                        contentItem: OnboardingIcon {
                            name: tool.modelData
                            size: 16
                            color: Theme.systemGray
                        }
                    }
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
