pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.Settings
import QtQuick.Layouts
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Overlay

// The "Preferred Microphone" card: the system default and every input, level bars on the row under
// test; Save stores the choice, Cancel stores nothing.
Item {
    id: root
    required property MicrophoneSelectionViewModel viewModel

    implicitWidth: 600
    implicitHeight: column.implicitHeight + 48
    width: 600
    height: implicitHeight

    // Opened, the chosen microphone's row has focus (the first row, or Save while there are none),
    // so Tab and Space pick another at once.
    readonly property Item initialFocusItem: {
        for (let i = 0; i < rowRepeater.count; ++i) {
            const row = rowRepeater.itemAt(i)
            if (row && row.isSelected) return row
        }
        return rowRepeater.count > 0 ? rowRepeater.itemAt(0) : saveButton
    }

    // The alert host's Escape and Return: Cancel and Save.
    function cancel() { root.viewModel.cancel() }
    function accept() { root.viewModel.save() }

    Component.onCompleted: viewModel.appear()
    Component.onDestruction: viewModel.disappear()
    Connections {
        target: root.viewModel
        function onDismissRequested() { AlertController.dismiss() }
    }

    RectangularGlow {
        anchors.fill: card
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        glowRadius: 10
        spread: 0
        cornerRadius: 12 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.1)
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: "white"
    }
    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 20

        Text {
            text: "Preferred Microphone"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
            color: Theme.black
        }
        ScrollView {
            id: micList
            objectName: "microphoneList"
            Layout.fillWidth: true
            // Wider than the column by the ring's room, so the rows line up with the buttons.
            Layout.leftMargin: -ringRoom
            Layout.rightMargin: -ringRoom
            Layout.preferredHeight: Math.min(400, contentHeight)
            contentWidth: availableWidth
            // The rows keep `ringRoom` clear on every side inside the list's clip, so a focused row's
            // ring (2 outside the row) is drawn whole.
            readonly property int ringRoom: 3
            contentHeight: rows.implicitHeight + 2 * ringRoom
            ScrollBar.vertical.policy: contentHeight > 400 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            Column {
                id: rows
                x: micList.ringRoom
                y: micList.ringRoom
                width: parent.width - 2 * micList.ringRoom
                spacing: 8
                Repeater {
                    id: rowRepeater
                    model: root.viewModel.rows
                    SimpleScaleButton {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool isSelected: root.viewModel.selectedId === modelData.id
                        objectName: "microphoneRow" + index
                        width: rows.width
                        leftPadding: 2
                        rightPadding: 2
                        topPadding: 1
                        bottomPadding: 1
                        pressedScale: 0.97
                        // Space picks a row; Return is the card's Save.
                        returnPresses: false
                        Accessible.name: modelData.title
                        onClicked: root.viewModel.select(modelData.id)
                        // Brought into sight, its ring with it, when it takes focus from the keyboard.
                        onActiveFocusChanged: if (activeFocus) Utilities.bringIntoSight(micList.contentItem, row, micList.ringRoom)
                        contentItem: Rectangle {
                            implicitHeight: Math.max(50, texts.implicitHeight + 16)
                            radius: 8
                            color: row.isSelected ? Theme.withOpacity(Theme.lightPurple, 0.3) : "transparent"
                            border.width: 1
                            border.color: row.isSelected ? Theme.withOpacity(Theme.primary, 0.3) : Theme.withOpacity(Theme.grey, 0.2)
                            ColumnLayout {
                                id: texts
                                anchors.verticalCenter: parent.verticalCenter
                                x: 12
                                width: parent.width - 24
                                spacing: 8
                                RowLayout {
                                    Layout.fillWidth: true
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.title
                                        elide: Text.ElideRight
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 14
                                        color: Theme.black
                                    }
                                    AudioLevelBar {
                                        objectName: "levelBars"
                                        visible: row.isSelected
                                        Layout.rightMargin: 8
                                        audioLevels: root.viewModel.meter ? root.viewModel.meter.audioLevels : []
                                    }
                                }
                                Text {
                                    objectName: "description"
                                    Layout.fillWidth: true
                                    text: row.modelData.description
                                    wrapMode: Text.Wrap
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                    color: row.modelData.preferred ? Theme.systemGreen : Theme.grey
                                }
                            }
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ScaleButton {
                objectName: "cancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancel"
                textColor: Theme.black
                backgroundColor: "white"
                borderColor: Theme.divider
                borderWidth: 1
                fixedHeight: 32
                cornerRadius: 8
                buttonPadding: 16
                onClicked: root.viewModel.cancel()
            }
            ScaleButton {
                id: saveButton
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Save"
                textColor: "white"
                backgroundColor: Theme.primary
                borderWidth: 1
                fixedHeight: 32
                cornerRadius: 8
                buttonPadding: 16
                onClicked: root.viewModel.save()
            }
        }
    }
}
