import QtQuick
import Qt5Compat.GraphicalEffects

// The on/off switch. A tap, or Space while it has focus, flips `isOn` and emits `toggled`; the
// screen may also set `isOn` itself.
Item {
    id: root
    property bool isOn: false
    signal toggled(bool isOn)

    function toggle() {
        root.isOn = !root.isOn
        root.toggled(root.isOn)
    }

    activeFocusOnTab: enabled
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: root.isOn
    Accessible.onToggleAction: root.toggle()
    Accessible.onPressAction: root.toggle()
    Keys.onSpacePressed: event => {
        if (event.isAutoRepeat) return
        root.toggle()
    }

    implicitWidth: 36
    implicitHeight: 24

    Rectangle {
        anchors.centerIn: parent
        width: 32
        height: 20
        radius: 10
        color: root.isOn ? Theme.lightPurple : Theme.withOpacity(Theme.grey, 0.6)
    }
    Rectangle {
        id: knob
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.isOn ? 6 : -6
        width: 16
        height: 16
        radius: 8
        color: root.isOn ? Theme.primary : "white"
        Behavior on anchors.horizontalCenterOffset { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 400; easing.type: Easing.OutCubic } }
        layer.enabled: true
        layer.effect: DropShadow {
            color: Qt.rgba(0, 0, 0, 0.2)
            radius: 1
            samples: 3
            transparentBorder: true
        }
    }

    TapHandler {
        onTapped: root.toggle()
    }
    FocusRing { cornerRadius: 12 }
    PointingHandCursor {}
}
