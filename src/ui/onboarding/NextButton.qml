import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The step bar's "Next": white on Primary once the step's answer is chosen and the button is
// enabled, pale before and while it is disabled (an answer uploading).
ScaleButton {
    id: root
    objectName: "nextButton"
    property bool answered: true
    // Permissions keep the chosen colours and fade the whole button instead.
    property bool fadeWhenDisabled: false

    text: "Next"
    readonly property bool lit: (answered && enabled) || fadeWhenDisabled

    textColor: lit ? "white" : Theme.withOpacity(Theme.primary, 0.6)
    backgroundColor: lit ? Theme.primary : Theme.lightPurple
    font.pixelSize: 13
    Layout.fillWidth: false
    Layout.maximumWidth: 144
    opacity: fadeWhenDisabled && !enabled ? 0.5 : 1.0
}
