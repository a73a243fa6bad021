import QtQuick
import Tarrow.OnboardingPractice

// The e-mail practice step: while it shows, the window is titled as an e-mail composer.
PracticeStepPage {
    title: "Try dictating this message into Email"
    emailStep: true
    mockWindow: Component { EmailTextArea {} }
    caption: Component { PracticeCaption { plain: "Watch as Tarrow auto-formats emails for you." } }
}
