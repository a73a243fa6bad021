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
            title: "Enable Accessibility Access"
            detail: "This allows Tarrow to paste text into any textbox"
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

        T.Popup {
            id: popover
            objectName: "issuesPopover"
            y: helpLink.height + 8
            width: 240
            padding: 16
            visible: root.showingIssuesPopover
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
            onClosed: root.showingIssuesPopover = false
            background: Item {
                // A soft edge around the card so it stands off the page behind it.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    radius: 12
                    color: Theme.withOpacity(Theme.black, 0.06)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "white"
                    border.width: 1
                    border.color: Theme.lightGrey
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
