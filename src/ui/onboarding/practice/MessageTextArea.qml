pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// A drawing of a chat composer: the message field is live, the round buttons only press.
Item {
    id: root
    readonly property alias textArea: field.text
    readonly property alias isTextEditorFocused: field.editorFocused

    implicitHeight: 240
    Layout.fillWidth: true
    Layout.preferredHeight: 240

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 12

        MockTextEditor {
            id: field
            objectName: "field"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textLeft: 24 - 5
            textRight: 24 - 5
            textTop: 8
            textBottom: 8
            lineSpacing: 8
            sampleLeft: 24 + 4
            sampleRight: 24
            sampleTop: 8
            sample: "Write an email telling Marlo he is fired, wait no, discharged."
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            spacing: 8

            CircleIconButton { objectName: "plusButton"; iconName: "plus"; iconSize: 20; tint: Theme.systemGray }
            Item { Layout.fillWidth: true }
            RowLayout {
                spacing: 12
                CircleIconButton { objectName: "microphoneButton"; iconName: "Microphone"; iconSize: 20 }
                CircleIconButton { objectName: "airplaneButton"; iconName: "Airplane"; iconSize: 24; tint: Theme.systemGray }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 30
        color: "transparent"
        border.width: 1
        border.color: Theme.divider
    }

    component CircleIconButton: SimpleScaleButton {
        id: button
        property string iconName
        property real iconSize: 20
        property color tint: "transparent"
        pressedScale: 0.97
        focusPolicy: Qt.NoFocus
        contentItem: Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: "white"
            border.width: 1
            border.color: Theme.divider
            OnboardingIcon {
                anchors.centerIn: parent
                name: button.iconName
                size: button.iconSize
                color: button.tint
            }
        }
    }
}
