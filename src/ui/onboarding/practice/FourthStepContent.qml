pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// The tutorial's last page: a first task matching the survey answer and buttons for its apps.
ColumnLayout {
    id: root
    required property string title
    // Maps with name and iconName, in order.
    required property var apps
    // The width at the right end of the app row kept free for the popover's button.
    property real buttonClearance: 0
    // Where the app icons' middle lies on the page: the popover's button sits on that line.
    readonly property real appIconCentre: appsColumn.y + appRow.y + 12
    signal openApp(int index)

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Text {
            objectName: "taskTitle"
            text: root.title
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
            color: "white"
        }
        Item { Layout.fillWidth: true }
    }

    ColumnLayout {
        id: appsColumn
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: "Open any of these apps to get started:"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.divider
            opacity: 0.9
        }
        // Centred, except that its end never runs under the popover's button in the bottom-right
        // corner: a long row moves left, down to the start of the page.
        Item {
            id: appRow
            objectName: "appRow"
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: appButtons.implicitHeight
            Row {
                id: appButtons
                spacing: 12
                x: Math.max(0, Math.min((parent.width - width) / 2, parent.width - root.buttonClearance - width))
                Repeater {
                    model: root.apps
                    delegate: SimpleScaleButton {
                        id: appButton
                        required property var modelData
                        required property int index
                        objectName: "app_" + modelData.name
                        pressedScale: 0.97
                        focusPolicy: Qt.NoFocus
                        width: 60
                        contentItem: Column {
                            spacing: 4
                            Item {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 24
                                height: 24
                                OnboardingIcon { anchors.fill: parent; name: appButton.modelData.iconName }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: appButton.modelData.name
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.Medium
                                color: Theme.divider
                                opacity: 0.8
                            }
                        }
                        onClicked: root.openApp(index)
                    }
                }
            }
        }
    }
}
