pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Auth

// The primary button with the terms line under it.
ColumnLayout {
    id: root
    required property AuthVisualCoordinator coordinator
    property alias text: button.text
    property alias isLoading: button.isLoading
    property alias buttonEnabled: button.enabled
    property alias buttonHeight: button.fixedHeight
    readonly property alias button: button
    signal clicked()

    spacing: 16
    Layout.fillWidth: true
    Layout.topMargin: 8

    AuthPrimaryButton {
        id: button
        objectName: "primaryButton"
        onClicked: root.clicked()
    }
    TermsLine {
        coordinator: root.coordinator
    }
}
