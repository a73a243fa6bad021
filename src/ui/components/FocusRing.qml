import QtQuick

// The keyboard-focus outline of a control: a Primary ring just outside the control's bounds, shown
// while the control holds focus that came from the keyboard. Static, so nothing runs while shown.
Rectangle {
    id: ring
    // The control whose focus is drawn; its parent by default.
    property Item control: parent
    property real cornerRadius: 8
    property real gap: 2
    readonly property bool shown: control !== null && control.enabled
                                  && (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus)

    objectName: "focusRing"
    x: -gap
    y: -gap
    width: control ? control.width + 2 * gap : 0
    height: control ? control.height + 2 * gap : 0
    radius: cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: shown
    z: 1000
}
