import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A page's title block: title and one-line description, and optionally a statistic on the right.
RowLayout {
    id: root
    property string title
    property string description
    property string statName
    property int statValue: 0
    property string statIcon
    property bool activeStat: false

    spacing: 8

    // Sized by the row, never by a binding to its width: bound to root.width the description was
    // laid out at width 0 on a page's first show, wrapped into a narrow column and overlapped
    // what follows.
    ColumnLayout {
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: root.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Medium
            color: Theme.black
        }
        Text {
            objectName: "headerDescription"
            text: root.description
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.black
            opacity: 0.9
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
    }
    ColumnLayout {
        visible: root.activeStat
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        spacing: 8
        Text {
            Layout.alignment: Qt.AlignRight
            text: root.statName
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.black
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 12
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 8
                color: "#EFEEF4" // "Figma Grey"
                Icon { anchors.centerIn: parent; name: root.statIcon; size: 18 }
            }
            Text {
                text: Utilities.compactCountText(root.statValue)
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.Medium
                color: Theme.primary
            }
        }
    }
}
