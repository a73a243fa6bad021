import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A page model's error text in red, wrapping onto as many lines as it needs. Where the form scrolls,
// a new message is brought into sight once the form has made room for it (until the user scrolls).
Text {
    id: root
    property string message
    property bool shown: message.length > 0

    SightKeeper {
        id: sight
        target: root
    }
    onMessageChanged: message.length > 0 ? sight.keep() : sight.release()

    visible: shown
    text: message
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Theme.systemRed
    font.family: Theme.fontFamily
    font.pixelSize: 12
    Layout.fillWidth: true
}
