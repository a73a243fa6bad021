import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding
import Tarrow.OnboardingPractice

// The onboarding flow: the page of the coordinator's position under a thin rule, on white.
// 0 welcome, 1 style picker, 2-10 the step pages, 11 the final screen.
Rectangle {
    id: root
    required property OnboardingServices services
    readonly property OnboardingVisualCoordinator coordinator: services.createCoordinator(root)
    readonly property int step: coordinator.currentStep

    color: "white"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HorizontalDivider { Layout.fillWidth: true }

        Loader {
            id: page
            objectName: "onboardingPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.step === 0 ? welcome
                           : root.step === 1 ? picker
                           : root.step >= root.coordinator.totalSteps ? finalScreen
                           : stepPage
            onLoaded: fadeIn.restart()
            NumberAnimation {
                id: fadeIn
                target: page.item
                property: "opacity"
                from: 0; to: 1
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }
    }

    Component {
        id: welcome
        OnboardingWelcomeView { coordinator: root.coordinator }
    }
    Component {
        id: picker
        NewPersonalizationOnboardingView {
            id: pickerView
            viewModel: root.services.createPickerModel(root.coordinator.hasCompletedPersonalization, pickerView)
            store: root.services.createPersonalizationStore(pickerView)
            totalSteps: root.coordinator.totalSteps + 2
            onEnded: root.coordinator.finishPersonalization()
        }
    }
    Component {
        id: finalScreen
        OnboardingFinalView {
            onboarding: root.services.onboardingPreferences
            hotkeyText: root.services.hotkeyDisplayText()
        }
    }
    Component {
        id: stepPage
        StepPage {
            coordinator: root.coordinator
            illustration: ["", "UseCaseSurveyView", "ProductHunt", "DataControlView", "PermissionsView",
                           "MicrophoneView", "DictationShortcutView", "FirstDictationView",
                           "FirstDictationView", "FirstDictationView"][root.step - 1]
            content: [useCaseStep, sourceStep, dataControlStep, permissionsStep, microphoneStep, shortcutStep,
                      languagesStep, emailPracticeStep, notesPracticeStep][root.step - 2]
        }
    }

    Component {
        id: useCaseStep
        UseCaseSurveyView { coordinator: root.coordinator; viewModel: root.services.viewModel }
    }
    Component {
        id: sourceStep
        SourceSurveyView { coordinator: root.coordinator; viewModel: root.services.viewModel }
    }
    Component {
        id: dataControlStep
        DataControlView { coordinator: root.coordinator; viewModel: root.services.viewModel; services: root.services }
    }
    Component {
        id: permissionsStep
        PermissionsView { coordinator: root.coordinator; services: root.services }
    }
    Component {
        id: microphoneStep
        MicrophoneView { coordinator: root.coordinator; services: root.services }
    }
    Component {
        id: shortcutStep
        DictationShortcutView { coordinator: root.coordinator; services: root.services }
    }
    Component {
        id: languagesStep
        LanguageOnboardingView { coordinator: root.coordinator; services: root.services }
    }
    Component {
        id: emailPracticeStep
        EmailDictationView {
            services: root.services.practiceServices
            onPreviousStep: root.coordinator.previousStep()
            onNextStep: root.coordinator.nextStep()
        }
    }
    Component {
        id: notesPracticeStep
        NoteDictationView {
            services: root.services.practiceServices
            onPreviousStep: root.coordinator.previousStep()
            onNextStep: root.coordinator.nextStep()
        }
    }
}
