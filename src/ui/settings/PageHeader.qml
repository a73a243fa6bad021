import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The title and description at the top of a page (the dashboard's own header replaces it there).
ColumnLayout {
    id: root
    property string title
    property string description
    spacing: 8
    Layout.fillWidth: true

    Text {
        Layout.fillWidth: true
        text: root.title
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.weight: Font.DemiBold
        color: Theme.black
    }
    Text {
        Layout.fillWidth: true
        visible: root.description.length > 0
        text: root.description
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.withOpacity(Theme.black, 0.6)
    }
}
