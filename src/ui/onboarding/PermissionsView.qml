pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tarrow.Components
import Tarrow.Onboarding

// Position 5: microphone and accessibility access; Next once both are granted.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingServices services
    readonly property PermissionsViewModel viewModel: services.createPermissionsModel(root)
    property bool showingIssuesPopover: false

    spacing: 24

    StepHeader { title: "Enable Core Features" }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16
        PermissionRow {
            objectName: "microphoneRow"
            title: "Enable Microphone Access"
            detail: "Tarrow only uses your microphone when you dictate"
            granted: root.viewModel.microphonePermissionGranted
            onAllow: root.viewModel.requestMicrophonePermission()
        }
        PermissionRow {
            objectName: "accessibilityRow"
            // Here "Allow" switches on the desktop's accessibility bus; no system prompt exists.
            title: "Turn On Desktop Accessibility"
            detail: "Switches on the accessibility bus to paste into any textbox"
            granted: root.viewModel.accessibilityPermissionGranted
            onAllow: root.viewModel.requestAccessibilityPermission()
        }
    }

    SimpleScaleButton {
        id: helpLink
        objectName: "helpLink"
        onClicked: root.showingIssuesPopover = true
        contentItem: Row {
            spacing: 4
            opacity: 0.8
            Text {
                text: "Having issues? Click here"
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.black
                anchors.verticalCenter: parent.verticalCenter
            }
            OnboardingIcon {
                name: "arrow.up.right"
                size: 10
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        // Hangs below the link, centred on it, its arrow's tip on the link's bottom edge; an
        // outline and a soft shadow set it off the page.
        T.Popup {
            id: popover
            objectName: "issuesPopover"
            readonly property real arrowHeight: 8
            readonly property real arrowTipX: width / 2
            x: (helpLink.width - width) / 2
            y: helpLink.height
            width: 240
            padding: 16
            topPadding: 16 + arrowHeight
            // A bare template popup has no size of its own: without this it stays 0 high and the
            // content spills out of an empty background.
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            visible: root.showingIssuesPopover
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
            onClosed: root.showingIssuesPopover = false
            background: Item {
                objectName: "issuesPopoverBackground"
                // Plain rectangles (no canvas or shader effect), so it draws under every scene
                // graph backend: a soft shadow, the arrow as a turned square, then the card.
                Repeater {
                    model: [{ spread: 4, alpha: 0.03 }, { spread: 2, alpha: 0.05 }, { spread: 1, alpha: 0.06 }]
                    Rectangle {
                        required property var modelData
                        x: -modelData.spread
                        y: popover.arrowHeight - modelData.spread + 2
                        width: parent.width + 2 * modelData.spread
                        height: parent.height - popover.arrowHeight + 2 * modelData.spread
                        radius: 10 + modelData.spread
                        color: Qt.rgba(0, 0, 0, modelData.alpha)
                    }
                }
                Rectangle {
                    readonly property real side: popover.arrowHeight * Math.SQRT2
                    x: popover.arrowTipX - side / 2
                    y: popover.arrowHeight - side / 2
                    width: side
                    height: side
                    rotation: 45
                    antialiasing: true
                    color: "white"
                    border.width: 1
                    border.color: Theme.lightGrey
                }
                Rectangle {
                    id: card
                    y: popover.arrowHeight
                    width: parent.width
                    height: parent.height - popover.arrowHeight
                    radius: 10
                    color: "white"
                    border.width: 1
                    border.color: Theme.lightGrey
                }
                // Opens the card's top edge under the arrow.
                Rectangle {
                    x: popover.arrowTipX - popover.arrowHeight + 1
                    y: popover.arrowHeight
                    width: 2 * popover.arrowHeight - 2
                    height: 1
                    color: "white"
                }
            }
            contentItem: ColumnLayout {
                spacing: 16
                Text {
                    text: "Having issues?"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.black
                }
                Text {
                    Layout.fillWidth: true
                    text: "If you're having trouble with permissions you can reset them with the button below."
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.black
                    wrapMode: Text.WordWrap
                }
                ScaleButton {
                    objectName: "resetButton"
                    text: "Reset Permissions"
                    font.pixelSize: 12
                    onClicked: {
                        root.viewModel.resetAndRelaunch()
                        root.showingIssuesPopover = false
                    }
                }
                HorizontalDivider { Layout.fillWidth: true }
                SimpleScaleButton {
                    objectName: "helpCenterButton"
                    contentItem: Text {
                        text: "Need More? Visit the Help Center"
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.primary
                    }
                    onClicked: {
                        root.viewModel.openHelpCenter()
                        root.showingIssuesPopover = false
                    }
                }
            }
        }
    }

    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.viewModel.canProceed
        fadeWhenDisabled: true
        onBack: root.coordinator.previousStep()
        onNext: root.coordinator.nextStep()
    }

    component PermissionRow: Rectangle {
        id: row
        property string title
        property string detail
        property bool granted
        signal allow()
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 24
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Theme.divider
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 12
            ColumnLayout {
                spacing: 6
                Text {
                    text: row.title
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.black
                }
                Text {
                    text: row.detail
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.black
                    opacity: 0.9
                }
            }
            Item { Layout.fillWidth: true }
            Checkmark {
                objectName: "grantedTick"
                visible: row.granted
                isChecked: true
                size: 16
            }
            ScaleButton {
                objectName: "allowButton"
                visible: !row.granted
                text: "Allow"
                font.pixelSize: 12
                Layout.fillWidth: false
                Layout.maximumWidth: 60
                onClicked: row.allow()
            }
        }
    }
}
