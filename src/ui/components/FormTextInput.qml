import QtQuick
import QtQuick.Layouts

// The single-line form field with an optional caption and an optional symbol before the text.
ColumnLayout {
    id: root
    property alias text: field.text
    property string placeholder
    property bool hasIcon: false
    property string iconName: "magnifyingglass"
    property color iconColor: Theme.systemGray
    property real cornerRadius: 8
    property color borderColor: Theme.divider
    property color accentColor: Theme.withOpacity(Theme.primary, 0.4)
    property var label: undefined      // absent: no caption; an empty text still takes its row
    property real boxHeight: 36
    property real fontSize: 14
    readonly property bool isFocused: field.activeFocus
    readonly property alias field: field
    signal accepted()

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
        focusTarget: field

        Icon {
            visible: root.hasIcon
            name: root.hasIcon ? root.iconName : ""
            color: root.iconColor
            size: 16
            width: root.hasIcon ? 24 : 0
            height: 24
        }
        TextInput {
            id: field
            activeFocusOnTab: true
            width: parent.width - (root.hasIcon ? 32 : 0)
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
            color: Theme.labelColor
            selectionColor: Theme.withOpacity(Theme.primary, 0.35)
            selectedTextColor: Theme.labelColor
            clip: true
            onAccepted: root.accepted()
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: field.text.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                font: field.font
                color: Theme.withOpacity(Theme.systemGray, 0.8)
                elide: Text.ElideRight
            }
        }
    }
}
