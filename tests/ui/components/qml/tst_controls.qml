import QtQuick
import QtQuick.Layouts
import QtTest
import Tarrow.Components

// Behaviour of the shared controls: what each one shows for its inputs and what a click writes back.
Item {
    id: host
    width: 480
    height: 400

    Component { id: scaleButton; ScaleButton { text: "Continue"; width: 200 } }
    Component { id: settingsButton; SettingsButton { text: "Change"; width: 120 } }
    Component { id: levelBar; AudioLevelBar {} }
    Component { id: toggle; CustomToggle {} }
    Component { id: checkmark; Checkmark { size: 20 } }
    Component { id: radio; CircleRadioButton {} }
    Component { id: tabs; TabSwitcher { width: 400; height: 28 } }
    Component { id: linear; LinearProgressBar { width: 200 } }
    Component { id: ring; CircularProgressView {} }
    Component { id: formInput; FormTextInput { width: 240 } }
    Component { id: secureInput; SecureTextInput { width: 240; placeholder: "Password" } }
    Component { id: editor; FocusableTextEditor { width: 240; placeholder: "Describe it" } }
    Component { id: shimmer; Shimmer { width: 100; height: 14; Rectangle { objectName: "bar"; anchors.fill: parent } } }
    Component { id: bubble; ChatBubble { width: 400; maxWidth: 200 } }
    Component {
        id: emojiLine
        Rectangle {
            property alias text: line.text
            width: line.implicitWidth
            height: line.implicitHeight
            color: "white"
            Text { id: line; font.family: Theme.fontFamily; font.pixelSize: 32; color: "black" }
        }
    }
    // How the pages use it: one bubble per row of a column that gives it the full width.
    Component {
        id: bubbleColumn
        ColumnLayout {
            width: 300
            property alias bubble: inColumn
            ChatBubble { id: inColumn; maxWidth: 200; text: "A message long enough to wrap over two lines at least" }
        }
    }

    TestCase {
        name: "Controls"
        when: windowShown
        visible: true

        function findNamed(item, name) {
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found) return found
            }
            return null
        }

        // Emoji that black-and-white fonts also cover come from the colour font: a line of them
        // in the interface font shows plenty of saturated pixels.
        function test_emojiInTheInterfaceFontAreInColour_data() {
            return [{ tag: "smiley", text: "😀" }, { tag: "thumbs up", text: "👍" },
                    { tag: "heart", text: "❤️" }, { tag: "party", text: "🎉" }]
        }
        function test_emojiInTheInterfaceFontAreInColour(data) {
            const line = createTemporaryObject(emojiLine, host, { text: data.text })
            waitForRendering(line)
            const image = grabImage(line)
            let coloured = 0
            for (let x = 0; x < image.width; ++x) {
                for (let y = 0; y < image.height; ++y) {
                    const c = image.pixel(x, y)
                    if (Math.max(c.r, c.g, c.b) - Math.min(c.r, c.g, c.b) > 0.3) ++coloured
                }
            }
            verify(coloured > 50, coloured + " coloured pixels")
        }

        function test_scaleButtonDisabledLookStillClicks() {
            const b = createTemporaryObject(scaleButton, host, { isDisabled: true, showGradient: true,
                                                                 borderColor: "red" })
            const clicks = signalSpy.createObject(b, { target: b, signalName: "clicked" })
            mousePress(b)
            compare(b.scale, 1.0, "a disabled look never shrinks")
            mouseRelease(b)
            compare(clicks.count, 1, "the style does not block the action")
            mouseMove(b)
            verify(!b.isHovering)
            compare(b.contentItem.children[0].item.color.a, 0.6)
        }

        function test_scaleButtonLoadingShowsOnlySpinner() {
            const b = createTemporaryObject(scaleButton, host, { isLoading: true })
            const label = b.contentItem.children[0]
            const spinner = b.contentItem.children[1]
            verify(!label.visible)
            verify(spinner.visible)
            compare(b.opacity, 0.8)
            compare(b.height, 32)
            mousePress(b)
            tryCompare(b, "scale", 0.96)
            mouseRelease(b)
        }

        function test_scaleButtonDrawsBorderOnlyWithColour() {
            const plain = createTemporaryObject(scaleButton, host, { borderWidth: 3 })
            verify(!plain.hasBorder)
            verify(!plain.background.children[1].visible)
            const bordered = createTemporaryObject(scaleButton, host, { borderColor: Theme.lightGrey })
            verify(bordered.background.children[1].visible)
        }

        function test_settingsButtonGreysWhileHoveredOrPressed() {
            const b = createTemporaryObject(settingsButton, host, { x: 200, y: 300 })
            compare(b.background.color, Qt.color("white"))
            mouseMove(b)
            tryCompare(b.background, "color", Theme.withOpacity(Theme.lightGrey, 0.3))
            mouseMove(host, 1, 1)
            tryCompare(b.background, "color", Qt.color("white"))
            mousePress(b)
            tryCompare(b.background, "color", Theme.withOpacity(Theme.lightGrey, 0.3))
            mouseRelease(b)
        }

        function test_levelBarLightsSegmentsUpToPeak_data() {
            return [
                { tag: "empty", levels: [], active: 0 },
                { tag: "negative", levels: [-1, 0], active: 0 },
                { tag: "half", levels: [0.1, 0.5], active: 5 },
                { tag: "loud", levels: [2.0], active: 10 },
            ]
        }
        function test_levelBarLightsSegmentsUpToPeak(data) {
            const bar = createTemporaryObject(levelBar, host, { audioLevels: data.levels })
            const row = bar.children[0]
            for (let i = 0; i < 10; ++i) {
                const segment = row.children[i]
                const active = i < data.active
                compare(segment.active, active, "bar " + i)
                const expected = !active ? Theme.systemGray : i < 4 ? Theme.systemRed
                               : i < 7 ? Theme.systemYellow : Theme.systemGreen
                compare(segment.color, expected, "bar " + i)
                compare(segment.height, 8 + i)
            }
        }

        function test_toggleFlipsOnEveryTap() {
            const t = createTemporaryObject(toggle, host)
            mouseClick(t)
            verify(t.isOn)
            mouseClick(t)
            verify(!t.isOn)
        }

        function test_toggleIsReachedByTabAndFlippedBySpace() {
            const before = createTemporaryObject(settingsButton, host)
            const t = createTemporaryObject(toggle, host, { y: 60 })
            const locked = createTemporaryObject(toggle, host, { y: 100, enabled: false })
            const flips = signalSpy.createObject(t, { target: t, signalName: "toggled" })
            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(t.activeFocus, "Tab reaches the switch")
            keyClick(Qt.Key_Space)
            verify(t.isOn)
            compare(flips.count, 1)
            compare(flips.signalArguments[0][0], true, "the same signal and value as a tap")
            keyClick(Qt.Key_Space)
            verify(!t.isOn)
            keyClick(Qt.Key_Tab)
            verify(!locked.activeFocus, "a disabled switch is skipped")
        }

        // Every focusable control draws its ring for keyboard focus only.
        function test_focusRingFollowsKeyboardFocus_data() {
            return [
                { tag: "scaleButton", component: scaleButton },
                { tag: "settingsButton", component: settingsButton },
                { tag: "radio", component: radio },
                { tag: "toggle", component: toggle },
            ]
        }
        function test_focusRingFollowsKeyboardFocus(data) {
            const c = createTemporaryObject(data.component, host, { x: 20, y: 20 })
            const other = createTemporaryObject(settingsButton, host, { y: 300 })
            const ring = findNamed(c, "focusRing")
            verify(ring, "no focus ring")
            verify(!ring.visible)
            other.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(c.activeFocus)
            verify(ring.visible, "keyboard focus is not shown")
            compare(ring.border.color, Theme.primary)
            verify(ring.width > c.width && ring.height > c.height, "the ring lies outside the control")
            keyClick(Qt.Key_Tab)
            verify(!ring.visible)
        }

        function test_checkmarkNeverChangesItsValue() {
            const c = createTemporaryObject(checkmark, host, { isChecked: false })
            mouseClick(c)
            verify(!c.isChecked)
        }

        function test_radioCornerClickSelectsAndGroupShowsNoDotWithoutMatch() {
            const a = createTemporaryObject(radio, host, { buttonID: "low", selectedID: "none" })
            verify(!a.isSelected)
            mouseClick(a, 4, 4) // the corner of the square, outside the drawn ring
            compare(a.selectedID, "low")
            verify(a.isSelected)
            mouseClick(a)
            compare(a.selectedID, "low")
        }

        function test_tabsMatchTitlesExactly() {
            const t = createTemporaryObject(tabs, host, { options: ["Formal", "Casual", "Very Casual"],
                                                          selection: "formal " })
            const row = findNamed(t, "tabRow")
            let tabsFound = []
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].text !== undefined) tabsFound.push(row.children[i])
            compare(tabsFound.length, 3)
            for (const tab of tabsFound) verify(!tab.isSelected, tab.text)
            mouseClick(tabsFound[1])
            compare(t.selection, "Casual")
            verify(tabsFound[1].isSelected)
            verify(tabsFound[1].width < 200, "a tab is only as wide as its title")
        }

        // The clip that scrolls the tabs leaves room for a focused tab's ring on all four sides.
        function test_aFocusedTabShowsItsWholeRing() {
            const before = createTemporaryObject(settingsButton, host, { y: 300 })
            const t = createTemporaryObject(tabs, host, { x: 20, y: 20, options: ["Formal", "Casual"] })
            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            const tab = findNamed(t, "tabRow").children[0]
            verify(tab.activeFocus)
            waitForRendering(t)
            const image = grabImage(host)
            const at = tab.mapToItem(host, 0, 0)
            const near = (x, y) => {
                const c = image.pixel(Math.round(x), Math.round(y))
                return Math.abs(c.r * 255 - 0x5B) + Math.abs(c.g * 255 - 0x47) + Math.abs(c.b * 255 - 0xE0) < 60
            }
            const midX = at.x + tab.width / 2
            const midY = at.y + tab.height / 2
            verify(near(midX, at.y - 1), "top of the ring")
            verify(near(midX, at.y + tab.height), "bottom of the ring")
            verify(near(at.x - 1, midY), "left of the ring")
        }

        function test_linearProgressWithoutTotalShowsNothingFilled() {
            const p = createTemporaryObject(linear, host, { currentValue: 3, totalValue: 0, showDividers: true })
            compare(findNamed(p, "fill").width, 0)
            const over = createTemporaryObject(linear, host, { currentValue: 15, totalValue: 10 })
            compare(over.fraction, 1.5)
        }

        function test_ringSweepsInAfterAppearing() {
            const r = createTemporaryObject(ring, host, { percentage: 100 })
            compare(r.animatedPercentage, 0)
            tryVerify(() => r.animatedPercentage > 0)
            r.percentage = 40
            tryCompare(r, "animatedPercentage", 40)
        }

        function test_formInputLabelAndClickOnPadding() {
            const absent = createTemporaryObject(formInput, host)
            verify(!absent.children[0].visible)
            const empty = createTemporaryObject(formInput, host, { label: "" })
            verify(empty.children[0].visible, "an empty caption still takes its row")
            const box = empty.children[1]
            mouseClick(box, 4, box.height / 2)
            verify(empty.isFocused)
        }

        function test_secureInputKeepsTextAndSubmitsOnce() {
            let submits = 0
            const s = createTemporaryObject(secureInput, host)
            s.submitted.connect(() => submits++)
            s.field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(s.text, "ab")
            compare(s.field.echoMode, TextInput.Password)
            const reveal = findNamed(s, "revealButton")
            mouseClick(reveal)
            verify(!s.isSecureTextEntry)
            compare(s.text, "ab")
            compare(s.field.echoMode, TextInput.Normal)
            s.field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(submits, 1)
        }

        function test_editorPlaceholderHidesOnFocus() {
            const e = createTemporaryObject(editor, host)
            const placeholder = e.editor.parent.children[1]
            verify(placeholder.visible)
            mouseClick(e, 4, 4)
            verify(e.isFocused)
            verify(!placeholder.visible, "hidden once focused, even while empty")
        }

        // A tap anywhere on the box focuses it: the padding, the text line, and the empty area below
        // the text, where the scrolling area would otherwise take the press.
        function test_editorFocusesOnTapAnywhere_data() {
            return [
                { tag: "padding corner", x: 3, y: 3 },
                { tag: "first line", x: 40, y: 12 },
                { tag: "empty middle", x: 120, y: 48 },
                { tag: "empty bottom", x: 200, y: 85 },
                { tag: "bottom padding", x: 120, y: 93 },
            ]
        }
        function test_editorFocusesOnTapAnywhere(data) {
            const e = createTemporaryObject(editor, host)
            compare(e.height, 96)
            verify(!e.isFocused)
            mouseClick(e, data.x, data.y)
            verify(e.isFocused)
        }

        function test_shimmerBandRunsFromOutsideCornerToCorner() {
            const s = createTemporaryObject(shimmer, host)
            compare(s.min, -0.3)
            compare(s.max, 1.3)
            // Left to right: from wholly before the top-leading corner to wholly past the bottom-trailing one.
            compare(s.startPoint(0), Qt.point(-30, -0.3 * 14))
            compare(s.endPoint(0), Qt.point(0, 0))
            compare(s.startPoint(1), Qt.point(100, 14))
            compare(s.endPoint(1), Qt.point(130, 1.3 * 14))
            const flat = createTemporaryObject(shimmer, host, { bandExtent: 0 })
            compare(flat.min, 0)
            compare(flat.max, 1)
            const inactive = createTemporaryObject(shimmer, host, { isActive: false })
            verify(findNamed(inactive, "bar").visible, "an inactive shimmer leaves its content as it is")
            verify(!inactive.children[1].visible)
        }

        function test_bubbleWrapsWithinMaxWidth() {
            const shortOne = createTemporaryObject(bubble, host, { text: "Hi" })
            const b = findNamed(shortOne, "bubble")
            verify(b.width < 60)
            compare(b.x + b.width, 400, "sits at the trailing edge")
            const longOne = createTemporaryObject(bubble, host,
                { text: "A long message that certainly needs more than one line to fit in the bubble" })
            const lb = findNamed(longOne, "bubble")
            verify(lb.width <= 200)
            verify(lb.height > 40)
        }

        function test_bubbleInALayoutHasNoBindingLoop() {
            failOnWarning(/Binding loop/)
            const column = createTemporaryObject(bubbleColumn, host)
            const b = findNamed(column.bubble, "bubble")
            tryVerify(() => b.height > 40)
            compare(b.x + b.width, 300, "sits at the trailing edge of the row")
            verify(b.width <= 200)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
}
