import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// The multi-line editor with a placeholder shown while it is empty and not focused.
Item {
    id: root
    property alias text: editor.text
    property string placeholder
    property real editorHeight: 80
    readonly property bool isFocused: editor.activeFocus
    readonly property alias editor: editor

    implicitWidth: 240
    implicitHeight: editorHeight + 16
    Layout.fillWidth: true

    RectangularGlow {
        anchors.fill: box
        glowRadius: root.isFocused ? 4 : 0
        cornerRadius: 8 + glowRadius
        color: Theme.withOpacity(Theme.divider, root.isFocused ? 0.08 : 0)
        Behavior on glowRadius { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        id: box
        anchors.fill: parent
        radius: 8
        color: "white"
        border.width: 1
        border.color: root.isFocused ? Theme.withOpacity(Theme.primary, 0.4) : Theme.divider
        Behavior on border.color { ColorAnimation { duration: 400; easing.type: Easing.OutQuad } }
    }
    Flickable {
        id: flick
        x: 8
        y: 8
        width: parent.width - 16
        height: root.editorHeight
        contentHeight: editor.implicitHeight
        clip: true
        TextEdit {
            id: editor
            width: flick.width
            // At least as tall as the box: a press below the last line lands on the editor, not on the
            // flickable, which would take it for a drag and leave the focus where it was.
            height: Math.max(implicitHeight, flick.height)
            wrapMode: TextEdit.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.labelColor
            selectionColor: Theme.withOpacity(Theme.primary, 0.35)
            selectedTextColor: Theme.labelColor
            textFormat: TextEdit.PlainText
        }
        Text {
            x: 4
            visible: editor.text.length === 0 && !root.isFocused
            text: root.placeholder
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.withOpacity(Theme.systemGray, 0.7)
        }
    }
    TapHandler {
        onTapped: editor.forceActiveFocus(Qt.MouseFocusReason)
    }
}
