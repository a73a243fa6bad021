import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// A practice step's caption in the body look, optionally ending in "Primary".
Text {
    property string plain
    property string highlighted
    property bool spaced: true
    Layout.fillWidth: true
    textFormat: Text.StyledText
    text: escaped(plain) + (highlighted.length > 0 ? "<font color=\"" + Theme.primary + "\">" + escaped(highlighted) + "</font>" : "")
    wrapMode: Text.Wrap
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.ceil(font.pixelSize * 1.36) + (spaced ? 8 : 0)
    font.family: Theme.fontFamily
    font.pixelSize: 14
    color: Theme.black
    opacity: 0.9

    function escaped(t) { return t.replace(/&/g, "&amp;").replace(/</g, "&lt;") }
}
