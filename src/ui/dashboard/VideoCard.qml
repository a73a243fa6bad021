import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Dashboard

// The current tutorial video: title at the bottom, play mark, done mark when watched. A Tab stop:
// Space or Return plays it as a click does.
Item {
    id: root
    property string title
    property bool isSelected: true
    property bool isCompleted: false
    signal tapped()

    implicitHeight: 112
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.onPressAction: root.tapped()
    Keys.onSpacePressed: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    scale: hover.hovered ? 1.01 : 1.0
    Behavior on scale { SpringAnimation { spring: 4; damping: 0.7 } }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.isSelected ? Qt.rgba(0x7B / 255, 0x61 / 255, 1, 0.15) : Theme.lightGrey
    }
    Text {
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.leftMargin: 12; anchors.bottomMargin: 10; anchors.rightMargin: 28
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.Medium
        color: Theme.black
    }
    Rectangle {
        anchors.top: parent.top; anchors.right: parent.right; anchors.topMargin: 8; anchors.rightMargin: 8
        width: 40; height: 40; radius: 20; color: "white"
        layer.enabled: true
        layer.effect: DropShadow { color: Qt.rgba(0, 0, 0, 0.1); radius: 4; samples: 9; verticalOffset: 2; transparentBorder: true }
        Icon { anchors.centerIn: parent; anchors.horizontalCenterOffset: 1; name: "play.fill"; size: 14; color: "black" }
    }
    Rectangle {
        objectName: "doneMark"
        visible: root.isCompleted
        anchors.bottom: parent.bottom; anchors.right: parent.right; anchors.bottomMargin: 10; anchors.rightMargin: 8
        width: 16; height: 16; radius: 8; color: Theme.green
        Icon { anchors.centerIn: parent; name: "checkmark"; size: 8; color: "white" }
    }
    FocusRing { cornerRadius: 12 }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: root.tapped() }
}
