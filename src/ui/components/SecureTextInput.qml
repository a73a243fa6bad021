import QtQuick
import QtQuick.Layouts

// The password field with a show/hide button. The button flips `isSecureTextEntry`; a page that owns
// the flag follows it through onIsSecureTextEntryChanged.
ColumnLayout {
    id: root
    property alias text: field.text
    property bool isSecureTextEntry: true
    property string placeholder
    property real cornerRadius: 8
    property color borderColor: Theme.divider
    property color accentColor: Theme.withOpacity(Theme.primary, 0.4)
    property var label: undefined      // absent: no caption; an empty text still takes its row
    property real boxHeight: 36
    property real fontSize: 14
    readonly property bool isFocused: field.activeFocus
    // Return was pressed in the field.
    signal submitted()
    readonly property alias field: field

    spacing: 8

    Text {
        visible: root.label !== undefined && root.label !== null
        text: visible ? root.label : ""
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.black
    }

    InputBox {
        Layout.fillWidth: true
        focused: root.isFocused
        boxHeight: root.boxHeight
        cornerRadius: root.cornerRadius
        borderColor: root.borderColor
        accentColor: root.accentColor
        rightInset: 8
        focusTarget: field

        // One field whose echo mode follows the flag keeps the typed text across the swap.
        TextInput {
            id: field
            activeFocusOnTab: true
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            echoMode: root.isSecureTextEntry ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
            color: Theme.labelColor
            selectionColor: Theme.withOpacity(Theme.primary, 0.35)
            selectedTextColor: Theme.labelColor
            clip: true
            onAccepted: root.submitted()
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: field.text.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: root.fontSize
                color: Theme.withOpacity(Theme.systemGray, 0.8)
                elide: Text.ElideRight
            }
        }
        SimpleScaleButton {
            objectName: "revealButton"
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: root.isSecureTextEntry ? "eye" : "eye.slash"
                    size: 16
                    color: Theme.withOpacity(Theme.primary, 0.6)
                }
            }
            onClicked: root.isSecureTextEntry = !root.isSecureTextEntry
        }
    }
}
