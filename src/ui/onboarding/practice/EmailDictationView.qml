import QtQuick

// The e-mail practice step: while it shows, the window is titled as an e-mail composer.
PracticeStepPage {
    title: "Try dictating this message into Email"
    emailStep: true
    mockWindow: Component { EmailTextArea {} }
    caption: Component { PracticeStepPage.Caption { plain: "Watch as Tarrow auto-formats emails for you." } }
}
