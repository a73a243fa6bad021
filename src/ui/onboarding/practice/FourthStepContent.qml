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
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: "Open any of these apps to get started:"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.divider
            opacity: 0.9
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 12
            Item { Layout.fillWidth: true }
            Repeater {
                model: root.apps
                delegate: SimpleScaleButton {
                    id: appButton
                    required property var modelData
                    required property int index
                    objectName: "app_" + modelData.name
                    pressedScale: 0.97
                    focusPolicy: Qt.NoFocus
                    Layout.preferredWidth: 60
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
            Item { Layout.fillWidth: true }
        }
    }
}
