import QtQuick

// The keyboard-focus outline of a control: a Primary ring just outside the control's bounds, shown
// while the control holds focus that came from the keyboard (a text field, which has no such
// distinction, shows it while it has focus at all). Static, so nothing runs while shown.
Rectangle {
    id: ring
    // The control whose focus is drawn; its parent by default.
    property Item control: parent
    // The item whose focus is shown: the control, unless it is a frame around the editor that holds focus.
    property Item focusItem: control
    property real cornerRadius: 8
    property real gap: 2
    readonly property bool shown: control !== null && focusItem !== null && focusItem.enabled
                                  && (focusItem.visualFocus !== undefined ? focusItem.visualFocus : focusItem.activeFocus)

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
