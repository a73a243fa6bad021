import QtQuick
import QtQuick.Layouts
import Tarrow.Components

// The sign-in pages' main button; a page disables it while its model loads where it says so, and
// a disabled button is drawn faded so it does not look ready.
ScaleButton {
    opacity: !enabled ? 0.5 : isLoading ? 0.8 : 1.0
    textColor: Theme.withOpacity(Theme.primary, 0.6)
    backgroundColor: Theme.withOpacity(Theme.lightPurple, 0.36)
    borderWidth: 1
    fixedHeight: 32
    cornerRadius: 8
    showGradient: false
    buttonPadding: 16
}
