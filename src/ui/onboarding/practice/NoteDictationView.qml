import QtQuick
import Tarrow.OnboardingPractice

// The notes practice step.
PracticeStepPage {
    title: "Try dictating this message into Notes"
    mockWindow: Component { NoteTextArea {} }
    caption: Component { PracticeCaption { plain: "Watch as Tarrow "; highlighted: "auto-formats lists for you." } }
}
