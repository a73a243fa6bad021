pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// One selectable writing style: mark, title, description and the style's preview; the whole card is
// one button.
SimpleScaleButton {
    id: root
    // key, title, description, example (one entry of a style list)
    required property var choice
    property bool isSelected: false
    // Built inside the card; its `example` follows the choice's.
    property Component previewContent: null
    signal select()

    onClicked: root.select()

    pressedScale: 0.97
    Layout.fillWidth: true
    implicitWidth: face.implicitWidth + 36
    implicitHeight: face.implicitHeight + 36
    Accessible.name: choice.title

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(0xF6 / 255, 0xF6 / 255, 1, 0.6)
        }
        GradientOutline {
            objectName: "selectionOutline"
            anchors.fill: parent
            visible: root.isSelected
            radius: 12
            stops: [[0.0, Qt.rgba(0x9C / 255, 0xA2 / 255, 1, 0.5)], [0.6, Qt.rgba(0x9C / 255, 0xA2 / 255, 1, 0.5)],
                [1.0, Qt.rgba(0x9C / 255, 0xA2 / 255, 1, 0.3)]]
        }
    }
    contentItem: Item {
        implicitWidth: face.implicitWidth
        implicitHeight: face.implicitHeight
        ColumnLayout {
            id: face
            x: 18
            y: 18
            width: root.width - 36
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Item {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 16
                    implicitHeight: 16
                    Checkmark {
                        objectName: "selectedMark"
                        visible: root.isSelected
                        isChecked: true
                        size: 16
                    }
                    Rectangle {
                        objectName: "emptyMark"
                        visible: !root.isSelected
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.lightPurple
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: root.choice.title
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Theme.black
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.choice.description
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        color: Theme.withOpacity(Theme.black, 0.9)
                        wrapMode: Text.Wrap
                    }
                }
            }
            Loader {
                objectName: "preview"
                sourceComponent: root.previewContent
                onLoaded: item.example = Qt.binding(() => root.choice.example)
            }
        }
    }
}
