import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A page model's error text in red, wrapping onto as many lines as it needs.
Text {
    id: root
    property string message
    property bool shown: message.length > 0

    visible: shown
    text: message
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Theme.systemRed
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Layout.fillWidth: true
}
