import QtQuick
import Tarrow.Components

// The "Change" button of the microphone row; it asks its host to open the microphone card.
SettingsButton {
    id: root
    property bool isDisabled: false
    // The host builds a new card model and presents MicrophoneSelectionView with it.
    signal openRequested()

    enabled: !isDisabled
    implicitWidth: Math.min(120, contentItem.implicitWidth + leftPadding + rightPadding)
    onClicked: root.openRequested()
}
