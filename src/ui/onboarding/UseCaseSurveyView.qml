pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Onboarding

// Position 2: what the user wants Tarrow for; Next saves and uploads the answer, then moves on.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    required property OnboardingViewModel viewModel
    property var options: ["Writing emails", "Sending messages (e.g. Slack, iMessage)",
        "Long-form writing (e.g. articles, essays)", "Short-form writing (e.g. notes, quick drafts)",
        "Prompting AI (e.g. Cursor, ChatGPT)"]

    spacing: 24

    StepHeader {
        title: "What do you want to use Tarrow for?"
        subtitle: "We'll help you use Tarrow based on your needs."
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: root.options
            SurveyRow {
                required property string modelData
                answer: modelData
                selected: root.viewModel.selectedUseCase
                onChoose: answer => root.viewModel.selectedUseCase = answer
            }
        }
    }
    Item { Layout.fillHeight: true }
    StepBar {
        answered: root.viewModel.selectedUseCase.length > 0
        busy: root.viewModel.isUploading
        onBack: root.coordinator.previousStep()
        onNext: root.viewModel.continueWithUseCase(root.coordinator)
    }
}
