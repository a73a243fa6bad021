import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The step bar's "Next": white on Primary once the step's answer is chosen, pale before.
ScaleButton {
    id: root
    objectName: "nextButton"
    property bool answered: true
    // Permissions keep the chosen colours and fade the whole button instead.
    property bool fadeWhenDisabled: false

    text: "Next"
    textColor: answered || fadeWhenDisabled ? "white" : Theme.withOpacity(Theme.primary, 0.6)
    backgroundColor: answered || fadeWhenDisabled ? Theme.primary : Theme.lightPurple
    font.pixelSize: 13
    Layout.fillWidth: false
    Layout.maximumWidth: 144
    opacity: fadeWhenDisabled && !enabled ? 0.5 : 1.0
}
