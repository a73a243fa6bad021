import QtQuick
import QtQuick.Controls
import Tarrow.Components

// A borderless 200 pt field on a light grey pill.
TextField {
    implicitWidth: 200
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: Theme.black
    selectByMouse: true
    background: Rectangle { radius: 16; color: Theme.lightGrey }
    FocusRing { cornerRadius: 16 }
}
