import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Overlay
import Tarrow.Onboarding
import Tarrow.Settings

// Not "Bound": its chooser is made by the alert host, outside this file.
// Position 8: the languages recognition listens for, as pills that follow the stored settings.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingServices services
    readonly property LanguageOnboardingModel model: services.createLanguageModel(root)
    // The chooser's model, made once with the page.
    readonly property SettingsViewModel settingsViewModel: services.createSettingsModel(root)
    property bool approvedLanguages: false

    spacing: 24

    StepHeader {
        title: "Choose your languages"
        subtitle: "Tarrow can listen for multiple languages when you speak. Select the languages you use most often for better accuracy.\n\nYou can always change this later in settings."
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        spacing: 8
        ColumnLayout {
            spacing: 12
            Text {
                text: "Current languages"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.black
            }
            Text {
                Layout.fillWidth: true
                text: OnboardingText.styled("_Tarrow will listen for these languages when you are speaking._")
                textFormat: Text.StyledText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.black
                opacity: 0.9
                wrapMode: Text.WordWrap
            }
        }
        Column {
            objectName: "pills"
            spacing: 8
            Repeater {
                model: root.model.pills
                LanguagePill {
                    required property string modelData
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    text: modelData
                }
            }
        }
    }
    ApprovalBox {
        visible: !root.approvedLanguages
        question: "Are these the correct languages?"
        changeText: "No, change languages"
        onChange: AlertController.present(chooser)
        onApprove: root.approvedLanguages = true
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.approvedLanguages
        onBack: root.coordinator.previousStep()
        onNext: root.coordinator.nextStep()
    }

    Component {
        id: chooser
        LanguageSelectionView { viewModel: root.settingsViewModel }
    }
}
