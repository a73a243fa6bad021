import QtQuick
import QtTest
import Tarrow.HotkeyRecorder
import RecorderTest

// Clicking the field records; held keys build the combination and write the binding; rule breaks
// raise a toast and the refusal signal; virtual time ends the recording.
TestCase {
    id: testCase
    name: "HotkeyRecorder"
    width: 300
    height: 100
    visible: true
    when: windowShown

    Component {
        id: recorderComponent
        HotkeyRecorder {
            width: 200
            hub: Harness.hub
        }
    }

    SignalSpy { id: refusals; signalName: "invalidCombination" }

    function makeRecorder(properties) {
        const recorder = createTemporaryObject(recorderComponent, testCase, properties || {})
        verify(recorder)
        refusals.target = recorder
        refusals.clear()
        Harness.clearToasts()
        return recorder
    }
    function label(recorder) { return findChild(recorder, "recorderLabel") }

    function test_clickRecordsAndWritesTheBinding() {
        const recorder = makeRecorder()
        compare(label(recorder).text, "")
        mouseClick(findChild(recorder, "recorderField"))
        verify(recorder.recorderModel.isRecording)
        compare(label(recorder).text, "Press key(s)")
        compare(label(recorder).color, Qt.color("#8E8C99"))
        verify(Harness.tapInstalled)
        verify(!Harness.monitorEnabled())

        Harness.press(59) // Control
        Harness.press(58) // Option
        Harness.press(49) // Space
        compare(label(recorder).text, "Ctrl + Alt + Space")
        compare(recorder.recorderModel.displayText(recorder.hotkeyData), "Ctrl + Alt + Space")
        Harness.release(49)
        Harness.release(58)
        Harness.release(59)
        Harness.advance(100)
        verify(!recorder.recorderModel.isRecording)
        compare(label(recorder).text, "Ctrl + Alt + Space")
        compare(label(recorder).color, Qt.color("#1D1B26"))
        verify(!Harness.tapInstalled)
        verify(Harness.monitorEnabled())
    }

    function test_refusalRaisesToastAndStopsLater() {
        const recorder = makeRecorder({ startRecordingOnAppear: true })
        verify(recorder.recorderModel.isRecording)
        Harness.press(49)
        compare(refusals.count, 1)
        compare(Harness.toasts.length, 1)
        compare(Harness.toasts[0].indexOf("Hotkey Binding Error / You must include"), 0)
        Harness.advance(499)
        verify(recorder.recorderModel.isRecording)
        Harness.advance(1)
        verify(!recorder.recorderModel.isRecording)
        Harness.release(49)
    }

    // Escape while recording, from the tap or reaching the field, cancels: the binding keeps what
    // it held, no refusal, and the Escape goes no further (a panel around stays open). Not
    // recording, the field leaves Escape to its container.
    Component {
        id: escapeCatcher
        Item {
            property int escapes: 0
            property alias recorder: inner
            Keys.onEscapePressed: escapes++
            HotkeyRecorder { id: inner; width: 200; hub: Harness.hub }
        }
    }
    SignalSpy { id: cancels; signalName: "recordingCancelled" }

    function test_escapeWhileRecordingCancels() {
        const outer = createTemporaryObject(escapeCatcher, testCase)
        const recorder = outer.recorder
        const field = findChild(recorder, "recorderField")
        cancels.target = recorder
        cancels.clear()
        refusals.target = recorder
        refusals.clear()
        Harness.clearToasts()
        field.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        verify(recorder.recorderModel.isRecording)
        Harness.press(53)
        verify(!recorder.recorderModel.isRecording)
        Harness.release(53)
        compare(cancels.count, 1)

        keyClick(Qt.Key_Return)
        verify(recorder.recorderModel.isRecording)
        keyClick(Qt.Key_Escape)
        verify(!recorder.recorderModel.isRecording)
        compare(cancels.count, 2)
        compare(outer.escapes, 0)
        verify(field.activeFocus)

        keyClick(Qt.Key_Escape)
        compare(outer.escapes, 1)
        compare(refusals.count, 0)
        compare(Harness.toasts.length, 0)
        compare(label(recorder).text, "")
    }

    function test_secondClickAndDisappearingStop() {
        const recorder = makeRecorder()
        const field = findChild(recorder, "recorderField")
        mouseClick(field)
        verify(recorder.recorderModel.isRecording)
        mouseClick(field)
        verify(!recorder.recorderModel.isRecording)
        mouseClick(field)
        recorder.visible = false
        verify(!recorder.recorderModel.isRecording)
        verify(!Harness.tapInstalled)
    }

    // The settings panel's rows ask for no padding of their own: the box keeps the button's, and
    // the label ends before the pencil.
    function test_boxFitsItsLabelWithoutExtraPadding() {
        const recorder = makeRecorder({ verticalPadding: 0, width: 168 })
        const field = findChild(recorder, "recorderField")
        const text = label(recorder)
        verify(field.height >= text.implicitHeight + 12, "box " + field.height + " for a label of " + text.implicitHeight)
        verify(text.x + text.width <= field.width - 16, "the label runs under the pencil")
    }

    // A binding too long for the 168 field shows whole: the label first shrinks (not below 10),
    // then the field widens; a short one keeps the field and the full size.
    function test_longBindingShowsWhole() {
        const recorder = createTemporaryObject(fieldWidthComponent, testCase, { fieldWidth: 168 })
        verify(recorder)
        const text = label(recorder)
        const field = findChild(recorder, "recorderField")
        mouseClick(field)
        for (const key of [59, 58, 55, 1, 49]) // Control, Option, Command, S, Space
            Harness.press(key)
        for (const key of [49, 1, 55, 58, 59])
            Harness.release(key)
        Harness.advance(100)
        compare(text.text, recorder.recorderModel.displayText(recorder.hotkeyData))
        verify(text.text.length >= 28, text.text)
        verify(!text.truncated, "cut")
        verify(text.fontInfo.pixelSize >= 10, "size " + text.fontInfo.pixelSize)
        verify(text.contentWidth <= text.width + 0.5, text.contentWidth + " in " + text.width)
        verify(recorder.width >= 168)
        compare(field.width, recorder.width)
        verify(text.x + text.width <= field.width - 16, "the label runs under the pencil")

        const brief = createTemporaryObject(fieldWidthComponent, testCase, { fieldWidth: 168 })
        mouseClick(findChild(brief, "recorderField"))
        Harness.press(62)
        Harness.release(62)
        Harness.advance(100)
        compare(brief.width, 168)
        compare(label(brief).fontInfo.pixelSize, 12)
    }

    Component {
        id: fieldWidthComponent
        HotkeyRecorder { hub: Harness.hub }
    }
}
