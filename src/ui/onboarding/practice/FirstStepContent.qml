pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// The tutorial's first page: the product is always at hand; hold the shortcut to dictate. The
// shortcut pill moves with the length of its text (in user-perceived characters).
ColumnLayout {
    id: root
    required property string hotkeyText
    readonly property int layoutForm: PracticeText.shortcutLayout(hotkeyText)

    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: "Tarrow's with you at all times"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
            color: "white"
        }
        Item { Layout.fillWidth: true }
    }

    ColumnLayout {
        objectName: "instruction"
        Layout.fillWidth: true
        spacing: 4

        RowLayout {
            objectName: "firstRow"
            spacing: 6
            BodyText { text: "When in a text box press and hold" }
            Pill { visible: root.layoutForm !== 2 }
            BodyText { visible: root.layoutForm === 0; text: "to start" }
        }
        BodyText { objectName: "secondLine"; visible: root.layoutForm !== 2; text: root.layoutForm === 0 ? "dictation." : "to start dictation." }
        RowLayout {
            objectName: "secondRow"
            visible: root.layoutForm === 2
            spacing: 6
            Pill {}
            BodyText { text: "to start dictation." }
        }
    }

    component BodyText: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.divider
        opacity: 0.9
        horizontalAlignment: Text.AlignLeft
    }

    component Pill: Rectangle {
        objectName: "pill"
        implicitWidth: pillText.implicitWidth + 8
        implicitHeight: pillText.implicitHeight + 8
        radius: 4
        color: Qt.rgba(0x8E / 255, 0x8E / 255, 0x93 / 255, 0.3)
        Text {
            id: pillText
            anchors.centerIn: parent
            text: root.hotkeyText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: "white"
        }
    }
}
