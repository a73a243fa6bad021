import QtQuick
import QtTest
import Tarrow.OnboardingPractice
import PracticeTest

// The three mock windows: fixed heights, focus 0.1 s after appearing (virtual clock), the grey
// sample exactly while the text is empty, plain-text editors, buttons that only press.
TestCase {
    id: testCase
    name: "MockWindows"
    when: windowShown
    visible: true
    width: 600
    height: 700

    Component { id: emailComp; EmailTextArea { width: 500 } }
    Component { id: messageComp; MessageTextArea { width: 500 } }
    Component { id: noteComp; NoteTextArea { width: 500 } }

    function init() { Harness.reset() }

    function test_window_data() {
        return [
            { tag: "email", comp: emailComp, height: 260, editor: "body" },
            { tag: "message", comp: messageComp, height: 240, editor: "field" },
            { tag: "note", comp: noteComp, height: 260, editor: "body" }
        ]
    }

    function test_window(data) {
        const win = createTemporaryObject(data.comp, testCase)
        verify(win)
        compare(win.height, data.height)
        const area = findChild(win, data.editor)
        const editor = findChild(area, "editor")
        const sample = findChild(area, "sample")
        compare(editor.textFormat, TextEdit.PlainText)

        // Focus 0.1 s after appearing, not before.
        Harness.advance(99)
        verify(!editor.activeFocus)
        Harness.advance(1)
        verify(editor.activeFocus)
        verify(win.isTextEditorFocused)

        // The sample shows exactly while the text is empty.
        verify(sample.visible)
        editor.insert(0, " ")
        verify(!sample.visible)
        editor.remove(0, editor.length)
        verify(sample.visible)
        editor.insert(0, "\n")
        verify(!sample.visible)
        editor.remove(0, editor.length)
        compare(editor.length, 0) // the sample never becomes text

        // A click on the sample reaches the editor below.
        editor.focus = false
        testCase.forceActiveFocus()
        verify(!editor.activeFocus)
        mouseClick(sample, 10, 5)
        verify(editor.activeFocus)

        // Long text scrolls inside; the window keeps its height.
        editor.insert(0, "line\n".repeat(60))
        compare(win.height, data.height)
    }

    function test_buttons_press_and_do_nothing_data() {
        return [
            { tag: "note bold", comp: noteComp, button: "tool_bold", scale: 0.9, editor: "body" },
            { tag: "note photo", comp: noteComp, button: "tool_photo", scale: 0.9, editor: "body" },
            { tag: "chat plus", comp: messageComp, button: "plusButton", scale: 0.97, editor: "field" },
            { tag: "chat send", comp: messageComp, button: "airplaneButton", scale: 0.97, editor: "field" }
        ]
    }

    function test_buttons_press_and_do_nothing(data) {
        const win = createTemporaryObject(data.comp, testCase)
        const editor = findChild(findChild(win, data.editor), "editor")
        editor.insert(0, "keep me")
        const button = findChild(win, data.button)
        verify(button)
        mousePress(button)
        tryCompare(button, "scale", data.scale)
        mouseRelease(button)
        tryCompare(button, "scale", 1)
        compare(editor.text, "keep me")
    }

    function test_email_fixed_texts() {
        const win = createTemporaryObject(emailComp, testCase)
        const editor = findChild(findChild(win, "body"), "editor")
        editor.insert(0, "Dear Marlo, see you Friday.")
        compare(win.emailText, "Dear Marlo, see you Friday.")
    }
}
