import QtQuick
import Tarrow.OnboardingPractice
import Tarrow.Components

// The live part of a mock window: a plain-text editor that takes the keyboard focus 0.1 s after it
// appears, with a grey sample over it exactly while it is empty. The sample takes no clicks.
Item {
    id: root
    property alias text: editor.text
    property string sample
    property real lineSpacing: 0
    // Where the sample sits inside the area.
    property real sampleLeft: 0
    property real sampleTop: 0
    property real sampleRight: 0
    property real textLeft: 0
    property real textTop: 0
    property real textRight: 0
    property real textBottom: 0
    readonly property bool editorFocused: editor.activeFocus
    readonly property alias editor: editor

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: root.textLeft
        anchors.rightMargin: root.textRight
        anchors.topMargin: root.textTop
        anchors.bottomMargin: root.textBottom
        clip: true
        contentWidth: width
        contentHeight: editor.height
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: editor
            objectName: "editor"
            width: flick.width
            height: Math.max(implicitHeight, flick.height)
            // Pastes land as text, never as formatting.
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: true
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.black
            selectionColor: Theme.lightPurple
            selectedTextColor: Theme.black
            leftPadding: 5
            rightPadding: 5
            onCursorRectangleChanged: {
                const r = cursorRectangle
                if (r.y < flick.contentY) flick.contentY = r.y
                else if (r.y + r.height > flick.contentY + flick.height)
                    flick.contentY = r.y + r.height - flick.height
            }
        }
    }

    Text {
        objectName: "sample"
        visible: editor.length === 0
        x: root.sampleLeft
        y: root.sampleTop
        width: root.width - root.sampleLeft - root.sampleRight
        text: root.sample
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(font.pixelSize * 1.36) + root.lineSpacing
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.systemGray
        opacity: 0.7
    }

    ClockTimer {
        interval: 100
        running: true
        onTriggered: editor.forceActiveFocus()
    }
}
