import QtQuick
import QtTest
import Tarrow.OnboardingPractice
import PracticeTest

// The personalization intro: the greeting rises in at 0.2 / 0.4 / 0.6 s, "Get Started" shows the
// picker with 4 steps, and the picker's end records completion and closes the alert host.
TestCase {
    id: testCase
    name: "PersonalizationIntro"
    when: windowShown
    visible: true
    width: 700
    height: 500

    // Stands in for the style picker: what the intro relies on of it.
    Component {
        id: pickerStub
        Item {
            property int totalSteps: 0
            signal ended()
        }
    }
    Component {
        id: wrapperComp
        PersonalizationOnboardingWrapper { intro: Harness.intro; picker: pickerStub }
    }

    function init() { Harness.reset() }

    function test_greeting_entrance() {
        const w = createTemporaryObject(wrapperComp, testCase)
        compare(w.width, 600)
        compare(w.height, 400)
        compare([w.titleOpacity, w.titleOffset, w.subtitleOpacity, w.subtitleOffset, w.buttonOpacity, w.buttonOffset],
                [0, 25, 0, 20, 0, 15])
        Harness.advance(199)
        compare(w.titleOpacity, 0)
        Harness.advance(1)
        compare([w.titleOpacity, w.titleOffset], [1, 0])
        Harness.advance(199)
        compare(w.subtitleOpacity, 0)
        Harness.advance(1)
        compare([w.subtitleOpacity, w.subtitleOffset], [1, 0])
        Harness.advance(199)
        compare(w.buttonOpacity, 0)
        Harness.advance(1)
        compare([w.buttonOpacity, w.buttonOffset], [1, 0])
    }

    function test_get_started_then_picker_end_finishes() {
        Harness.presentAlert(pickerStub)
        verify(Harness.alertPresented())
        const w = createTemporaryObject(wrapperComp, testCase)
        Harness.advance(1100)
        tryCompare(findChild(w, "getStartedButton"), "opacity", 1)
        mouseClick(findChild(w, "getStartedButton"))
        verify(!w.showingIntro)
        const loader = findChild(w, "picker")
        tryVerify(() => loader.item !== null)
        compare(loader.item.totalSteps, 4)
        verify(!Harness.personalizationCompleted())
        loader.item.ended()
        verify(Harness.personalizationCompleted())
        verify(Harness.personalizationSaved())
        verify(!Harness.alertPresented())
    }
}
