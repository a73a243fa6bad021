import QtQuick
import Tarrow.OnboardingPractice

// The chat practice step (built, not part of the flow's numbering).
PracticeStepPage {
    title: "Try dictating this message into ChatGPT"
    mockWindow: Component { MessageTextArea {} }
    caption: Component { PracticeCaption { plain: "Watch as Tarrow "; highlighted: "auto-corrects logical errors."; spaced: false } }
}
