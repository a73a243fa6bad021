import QtQuick

// The notes practice step.
PracticeStepPage {
    title: "Try dictating this message into Notes"
    mockWindow: Component { NoteTextArea {} }
    caption: Component { PracticeStepPage.Caption { plain: "Watch as Tarrow "; highlighted: "auto-formats lists for you." } }
}
