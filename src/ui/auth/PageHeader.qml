import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A page title with an optional description under it.
ColumnLayout {
    id: root
    property string title
    property string description

    spacing: 8
    Layout.fillWidth: true

    Text {
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        color: Theme.black
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.weight: Font.Medium
    }
    Text {
        visible: root.description.length > 0
        text: root.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        color: Theme.withOpacity(Theme.black, 0.9)
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
}
