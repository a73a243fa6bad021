import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.Onboarding
import Tarrow.Settings

// Position 6: a live meter of the default input with a verdict; "Yes" unlocks Next, which stores
// the shared microphone choice once more.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingServices services
    readonly property MicrophoneViewModel viewModel: services.createMicrophoneModel(root)
    property bool approvedMicrophone: false

    // Verdicts in the meter's order: good, medium, bad.
    readonly property var verdicts: [["Good Audio Level", Theme.systemGreen], ["Medium Audio Level", "#FF9500"],
                                     ["Low Audio Level", Theme.systemRed]]

    spacing: 24

    Component.onCompleted: viewModel.startMonitoring("")
    Component.onDestruction: viewModel.stopMonitoring()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24
        StepHeader {
            title: "Let's check your microphone"
            subtitle: "We recommend using your computer's built-in mic or a high-quality external mic for best results. **Small mics like AirPods lead to poor transcription accuracy.**"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 20
            Layout.bottomMargin: 24
            spacing: 16
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 24
                AudioLevelBar {
                    objectName: "levelBars"
                    anchors.centerIn: parent
                    audioLevels: root.viewModel.audioLevels
                }
                Text {
                    objectName: "verdict"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.verdicts[root.viewModel.audioLevelStatus][0]
                    color: root.verdicts[root.viewModel.audioLevelStatus][1]
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Speak out loud. If the bar moves, your mic is working."
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.black
            }
        }
        ApprovalBox {
            visible: !root.approvedMicrophone
            question: "Is the microphone picking up your voice?"
            changeText: "No, change microphone"
            onChange: AlertController.present(sheet)
            onApprove: root.approvedMicrophone = true
        }
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.approvedMicrophone
        onBack: root.coordinator.previousStep()
        onNext: {
            root.services.persistActiveMicrophone()
            root.coordinator.nextStep()
        }
    }

    Component {
        id: sheet
        MicrophoneSelectionView {
            id: microphoneSheet
            viewModel: root.services.createMicrophoneSelectionModel(microphoneSheet)
        }
    }
}
