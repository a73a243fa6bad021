import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// Positions 9 and 10 until the practice steps arrive: a title and the step bar.
ColumnLayout {
    id: root
    required property OnboardingVisualCoordinator coordinator
    property string title
    spacing: 24

    StepHeader {
        title: root.title
        subtitle: "Practice dictation comes here."
    }
    Item { Layout.fillHeight: true }
    StepBar {
        onBack: root.coordinator.previousStep()
        onNext: root.coordinator.nextStep()
    }
}
