import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The sign-in pages' main button; a page disables it while its model loads where it says so.
ScaleButton {
    textColor: Theme.withOpacity(Theme.primary, 0.6)
    backgroundColor: Theme.withOpacity(Theme.lightPurple, 0.36)
    borderWidth: 1
    fixedHeight: 32
    cornerRadius: 8
    showGradient: false
    buttonPadding: 16
}
