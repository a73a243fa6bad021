pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Onboarding

// Position 3: where the user heard of Tarrow, one answer across two columns.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingViewModel viewModel
    property var leftColumnOptions: ["Product Hunt", "Google", "Twitter/X", "Reddit", "Instagram", "Facebook", "TikTok"]
    property var rightColumnOptions: ["Youtube", "Linkedin", "Friend/Colleague", "Newsletter", "Other"]

    spacing: 24

    StepHeader {
        title: "How did you hear about Tarrow Rozaz?"
        subtitle: "We'll help you use Tarrow based on your needs."
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 40
        Repeater {
            model: [root.leftColumnOptions, root.rightColumnOptions]
            ColumnLayout {
                id: column
                required property var modelData
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: column.modelData
                    SurveyRow {
                        required property string modelData
                        answer: modelData
                        selected: root.viewModel.selectedSource
                        onChoose: answer => root.viewModel.selectedSource = answer
                    }
                }
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.viewModel.selectedSource.length > 0
        busy: root.viewModel.isUploading
        onBack: root.coordinator.previousStep()
        onNext: root.viewModel.continueWithSource(root.coordinator)
    }
}
