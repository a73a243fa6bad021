import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// The page of a practice step: title, the hold-to-dictate instruction, a mock window with its
// caption, and Back / Next (always enabled). Each page owns its model; while the page shows, the
// hotkey dictates into the mock window.
Item {
    id: root
    required property PracticeStepServices services
    property string title
    property bool emailStep: false
    property Component mockWindow
    property Component caption
    readonly property FirstDictationViewModel viewModel: model

    signal previousStep()
    signal nextStep()

    FirstDictationViewModel {
        id: model
        services: root.services
    }

    // Appearing needs the window (the e-mail step titles it): a page built before it is placed in
    // one appears once it is, or on the next turn without one.
    readonly property var hostWindow: root.Window.window
    property bool appeared: false
    function appear() {
        if (appeared) return
        appeared = true
        model.stepAppeared(root.emailStep, root.Window.window)
    }
    onHostWindowChanged: if (hostWindow) appear()
    Component.onCompleted: hostWindow ? appear() : Qt.callLater(appear)
    Component.onDestruction: model.stepDisappeared()

    ColumnLayout {
        anchors.fill: parent
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 24

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: root.title
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.Medium
                    color: Theme.black
                }
                Text {
                    objectName: "instruction"
                    Layout.fillWidth: true
                    text: qsTr("Press and hold (%1) to start dictating. Release when done speaking.")
                              .arg(model.currentHotkeyText)
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.black
                    opacity: 0.9
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                Loader {
                    objectName: "mockWindow"
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? item.implicitHeight : 0
                    sourceComponent: root.mockWindow
                }
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: root.caption
                }
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            spacing: 16
            ScaleButton {
                objectName: "backButton"
                Layout.maximumWidth: 144
                textColor: Theme.black
                backgroundColor: "white"
                borderColor: Theme.divider
                label: Component {
                    Row {
                        spacing: 8
                        OnboardingIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow.left"; size: 13; color: Theme.black }
                        Text {
                            text: "Back"
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.black
                        }
                    }
                }
                onClicked: root.previousStep()
            }
            ScaleButton {
                objectName: "nextButton"
                Layout.maximumWidth: 144
                text: "Next"
                onClicked: root.nextStep()
            }
        }
    }
}
