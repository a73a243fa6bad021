import QtQuick
import QtTest
import Tarrow.OnboardingPractice
import PracticeTest

// A practice step page: the instruction names the stored shortcut and follows its changes on the
// next turn; Back and Next are always enabled; the hotkey dictates while the page shows.
TestCase {
    id: testCase
    name: "PracticeStep"
    when: windowShown
    visible: true
    width: 700
    height: 700

    Component { id: emailStep; EmailDictationView { width: 600; height: 650; services: Harness.services } }
    Component { id: noteStep; NoteDictationView { width: 600; height: 650; services: Harness.services } }
    Component { id: chatStep; MessageDictationView { width: 600; height: 650; services: Harness.services } }

    function init() { Harness.reset() }

    function test_instruction_follows_the_shortcut() {
        const page = createTemporaryObject(noteStep, testCase)
        const instruction = findChild(page, "instruction")
        compare(instruction.text, "Press and hold (Right Ctrl) to start dictating. Release when done speaking.")
        Harness.saveRightAltHotkey()
        compare(instruction.text, "Press and hold (Right Ctrl) to start dictating. Release when done speaking.")
        wait(0)
        // Right Alt shows as its short label.
        tryCompare(instruction, "text", "Press and hold (Right Alt) to start dictating. Release when done speaking.")
    }

    function test_back_and_next_always_enabled_data() {
        return [{ tag: "email", comp: emailStep }, { tag: "notes", comp: noteStep }, { tag: "chat", comp: chatStep }]
    }

    function test_back_and_next_always_enabled(data) {
        const page = createTemporaryObject(data.comp, testCase)
        const back = findChild(page, "backButton")
        const next = findChild(page, "nextButton")
        verify(back.enabled && next.enabled)
        const backSpy = createTemporaryObject(spyComp, testCase, { target: page, signalName: "previousStep" })
        const nextSpy = createTemporaryObject(spyComp, testCase, { target: page, signalName: "nextStep" })
        mouseClick(next)
        mouseClick(back)
        compare(nextSpy.count, 1)
        compare(backSpy.count, 1)
    }

    function test_email_step_titles_the_window_while_it_shows() {
        const before = testCase.Window.window.title
        const page = createObject(emailStep)
        compare(testCase.Window.window.title, "New Email Composition")
        page.destroy()
        wait(0)
        compare(testCase.Window.window.title, before)
    }

    function test_hotkey_dictates_while_the_step_shows() {
        const page = createTemporaryObject(noteStep, testCase)
        Harness.holdHotkey(1000)
        wait(0)
        compare(Harness.dictationLog(), ["makeNotch", "start", "stop"])
    }

    function createObject(comp) { return comp.createObject(testCase) }

    Component { id: spyComp; SignalSpy {} }
}
