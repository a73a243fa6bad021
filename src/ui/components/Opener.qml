pragma Singleton
import QtQuick

// The control being pressed right now (by the mouse, Space, Return or Enter), for a panel that the
// press opens: the panel gives focus back to it when it closes, with its ring only when the press
// came from the keyboard. A mouse click gives a button no focus, so the focused item alone cannot
// tell who opened the panel. Forgotten once the press has been handled.
QtObject {
    property Item control: null
    property bool fromKeyboard: false

    function note(item, keyboard) {
        control = item
        fromKeyboard = keyboard
    }
    function release(item) {
        Qt.callLater(() => { if (control === item) control = null })
    }
    // Return and Enter press a button as Space does.
    function pressByKey(button) {
        note(button, true)
        if (button.checkable) button.toggle()
        button.clicked()
        release(button)
    }
}
