import QtQuick
import QtTest
import Tarrow.Onboarding
import Tarrow.Components
import Tarrow.Overlay
import OnboardingTest

// The flow's pages over a sim harness: what each shows and enables, and where Next and Back go.
Item {
    id: top
    width: 964
    height: 651

    Component {
        id: flow
        OnboardingView { anchors.fill: parent }
    }
    // Over the flow, as in the window: the app-wide alert's panel.
    OnboardingAlertHost { id: alertHost; z: 1 }

    TestCase {
        id: tc
        name: "OnboardingPages"
        when: windowShown
        visible: true

        property var harness
        property var view

        function open(step) {
            harness = Harnesses.create()
            if (step > 0) harness.setStep(step)
            view = createTemporaryObject(flow, top, { services: harness.services })
            verify(view)
            waitForRendering(view)
        }
        function cleanup() {
            AlertController.dismiss()
            if (view) view.destroy()
            view = null
            if (harness) harness.destroy()
            harness = null
        }
        function item(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }
        function visibleItem(name, root) {
            // The first visible one of that name (several pages share names).
            const stack = [root || view]
            while (stack.length) {
                const node = stack.shift()
                if (node.objectName === name && node.visible) return node
                for (let i = 0; i < node.children.length; ++i) stack.push(node.children[i])
                if (node.contentItem && node.contentItem !== node) stack.push(node.contentItem)
            }
            fail("no visible " + name)
        }

        function test_welcomeEntranceAndNext() {
            open(0)
            const title = item("welcomeTitle")
            const subtitle = item("welcomeSubtitle")
            compare(title.opacity, 0)
            verify(title.text.indexOf("<i>2 minutes</i>") > 0)
            verify(title.text.indexOf("<br>") > 0)
            tryCompare(title, "opacity", 1, 2000)
            tryCompare(subtitle, "opacity", 0.9, 2000)
            const next = visibleItem("nextButton")
            tryCompare(next, "opacity", 1, 2000)
            mouseClick(next)
            compare(view.coordinator.currentStep, 1)
            compare(harness.savedStep(), 1)
            compare(harness.events(), ["macos_onboarding_step"])
        }

        function test_pickerBarWaitsForACardAndItsEndShowsTheUseCaseSurveyUnsaved() {
            open(1)
            const bar = item("pickerBar")
            verify(!bar.enabled)
            compare(bar.opacity, 0.5)
            compare(visibleItem("progressLabel").text, "1 of 13")
            mouseClick(visibleItem("card_formal"))
            verify(bar.enabled)
            compare(harness.storedWorkStyle(), "formal")
            // The bar keeps its place from page to page, however tall the page's cards are.
            const barBottom = () => { waitForRendering(view); return bar.mapToItem(view, 0, bar.height).y }
            const firstBottom = barBottom()
            for (let page = 0; page < 3; ++page) {
                if (page > 0) mouseClick(visibleItem("card_formal"))
                if (page > 0) compare(barBottom(), firstBottom, "the bar moved on page " + (page + 1))
                mouseClick(visibleItem("nextButton"))
                wait(0)
            }
            tryCompare(view.coordinator, "currentStep", 2)
            verify(harness.personalizationDone())
            compare(harness.savedStep(), 1)
            compare(harness.events(), [])
            tryCompare(visibleItem("progressLabel"), "text", "4 of 13")

            // Back reopens the picker on its last page.
            mouseClick(visibleItem("backButton"))
            tryCompare(view.coordinator, "currentStep", 1)
            tryCompare(visibleItem("progressLabel"), "text", "3 of 13")
            verify(item("pickerBar").enabled)
        }

        function test_useCaseNextWaitsForAnAnswerThenUploadsAndMovesOn() {
            open(2)
            const next = visibleItem("nextButton")
            verify(!next.enabled)
            mouseClick(visibleItem("answer_Prompting AI (e.g. Cursor, ChatGPT)"))
            verify(next.enabled)
            mouseClick(next)
            tryCompare(view.coordinator, "currentStep", 3, 3000)
            compare(harness.storedUseCase(), "Prompting AI (e.g. Cursor, ChatGPT)")
        }

        function test_nextLooksDisabledWhileTheAnswerUploads() {
            open(2)
            harness.signInUnreachableUser()
            const next = visibleItem("nextButton")
            mouseClick(visibleItem("answer_Prompting AI (e.g. Cursor, ChatGPT)"))
            verify(next.lit)
            mouseClick(next)
            tryVerify(() => !next.enabled, 2000)
            verify(!next.lit, "a disabled Next keeps its enabled colours")
            compare(next.backgroundColor, Theme.lightPurple)
        }

        function test_sourceAnswerIsOneAcrossBothColumns() {
            open(3)
            mouseClick(visibleItem("answer_Friend/Colleague"))
            mouseClick(visibleItem("answer_Google"))
            compare(harness.services.viewModel.selectedSource, "Google")
            mouseClick(visibleItem("nextButton"))
            tryCompare(view.coordinator, "currentStep", 4, 3000)
            compare(harness.events()[0], "macos_source_survey_completed")
        }

        function test_dataControlStartsInPrivacyModeAndCardsSwitch() {
            open(4)
            verify(harness.services.viewModel.localPrivacyMode)
            mouseClick(visibleItem("improveCard"))
            verify(!harness.services.viewModel.localPrivacyMode)
            mouseClick(visibleItem("backButton"))
            compare(view.coordinator.currentStep, 3)
        }

        function test_permissionsNextNeedsBothGrants() {
            open(5)
            const next = visibleItem("nextButton")
            tryCompare(next, "enabled", false)
            compare(next.opacity, 0.5)
            harness.grantMicrophone()
            harness.trust()
            mouseClick(findChild(item("accessibilityRow"), "allowButton"))
            harness.advance(100)
            tryVerify(function() { return !findChild(item("accessibilityRow"), "allowButton").visible }, 2000)
            mouseClick(findChild(item("microphoneRow"), "allowButton"))
            harness.advance(1000)
            tryCompare(next, "enabled", true, 2000)
            compare(next.opacity, 1)
        }

        // The help popover hangs from the link, centred on it with its arrow's tip on the link's
        // bottom edge, outlined and shadowed over its whole height, and clear of the bottom bar.
        function test_issuesPopoverHangsFromTheLink() {
            open(5)
            const link = item("helpLink")
            mouseClick(link)
            const popover = item("issuesPopover")
            tryVerify(() => popover.opened)
            const linkBox = link.mapToItem(view, 0, 0, link.width, link.height)
            const box = popover.contentItem.parent.mapToItem(view, 0, 0, popover.width, popover.height)
            compare(box.y, linkBox.y + linkBox.height)
            fuzzyCompare(box.x + box.width / 2, linkBox.x + linkBox.width / 2, 0.5)
            compare(popover.width, 240)
            const background = popover.background
            compare(background.objectName, "issuesPopoverBackground")
            compare(background.height, popover.height)
            const content = popover.contentItem
            compare(popover.height, content.height + popover.topPadding + popover.bottomPadding)
            verify(content.height > 150, "content " + content.height)
            verify(popover.topPadding >= popover.arrowHeight + 16)
            const back = visibleItem("backButton")
            verify(box.y + box.height < back.mapToItem(view, 0, 0).y, "over the bottom bar")
            // The outline shows on the left edge, halfway down, against the white page.
            tryVerify(() => {
                const edge = grabImage(view).pixel(Math.round(box.x), Math.round(box.y + box.height / 2))
                return edge.r < 0.95 || edge.g < 0.95 || edge.b < 0.95
            }, 2000, "no visible outline")
            mouseClick(view, view.width - 20, 20) // outside: dismissed, and the link opens it again
            tryVerify(() => !popover.visible)
            mouseClick(link)
            tryVerify(() => popover.opened)
        }

        function test_microphoneVerdictFollowsTheLevelAndYesUnlocksNext() {
            open(6)
            const verdict = item("verdict")
            compare(verdict.text, "Low Audio Level")
            harness.setLevel(-20)
            for (let i = 0; i < 6; ++i) harness.advance(50)
            compare(verdict.text, "Low Audio Level")
            harness.advance(50)
            compare(verdict.text, "Medium Audio Level")
            harness.advance(100)
            compare(verdict.text, "Good Audio Level")
            const next = visibleItem("nextButton")
            verify(!next.enabled)
            mouseClick(visibleItem("yesButton"))
            verify(!item("approvalBox").visible)
            verify(next.enabled)
        }

        function test_shortcutKeyLightsTheBox() {
            open(7)
            const box = item("keyBox")
            verify(!box.pressed)
            verify(harness.pressKey(63))
            tryCompare(box, "pressed", true)
            verify(harness.releaseKey(63))
            tryCompare(box, "pressed", false)
            // X11 has no Fn key: the screens name the key that plays it.
            verify(visibleItem("stepSubtitle").text.indexOf("We recommend using the Right Ctrl key.") >= 0)
            compare(item("keyCap").text, "Right Ctrl")
        }

        // Every text of a page, its panels included.
        function shownTexts(root) {
            const found = []
            const stack = [root]
            while (stack.length) {
                const node = stack.shift()
                if (node.visible && typeof node.text === "string" && node.text.length > 0) found.push(node.text)
                for (let i = 0; i < node.children.length; ++i) stack.push(node.children[i])
            }
            return found.join("\n")
        }

        // The permission step and the shortcut sheet in the words of this desktop, not a Mac's.
        function test_permissionAndShortcutTextsNameThisDesktop() {
            open(5)
            const permissions = shownTexts(view)
            verify(permissions.indexOf("accessibility bus") >= 0, permissions)
            cleanup()
            open(7)
            mouseClick(item("keyBox"))
            tryVerify(() => AlertController.isPresented)
            const sheet = shownTexts(top)
            verify(sheet.indexOf("(Right Ctrl, Ctrl, Alt, Super, and/or Shift)") >= 0, sheet)
            for (const text of [permissions, sheet])
                for (const word of ["Opt,", "Command", "MacBook", "Accessibility Access"])
                    verify(text.indexOf(word) < 0, word + " in:\n" + text)
        }

        function test_languagePills() {
            open(8)
            harness.setLanguages(["en", "de", "fr", "es"], false)
            const pills = item("pills")
            tryVerify(function() { return pills.children.length === 5 }) // four pills and the repeater
            compare(pills.children[3].text, "+1")
            harness.setLanguages([], true)
            tryVerify(function() { return pills.children.length === 2 && pills.children[0].text === "Auto-detect" })
        }

        // The sheets the steps hand to the app-wide alert host: each shows its panel, and Escape
        // closes it.
        function test_stepSheetsShowTheirPanelAndEscapeClosesThem() {
            const sheets = [{step: 6, button: "changeButton", inside: null},
                            {step: 7, button: "changeButton", inside: null},
                            {step: 8, button: "changeButton", inside: "languageSearch"}]
            const host = findChild(alertHost, "alertContent")
            for (const sheet of sheets) {
                open(sheet.step)
                mouseClick(visibleItem(sheet.button))
                tryVerify(() => AlertController.isPresented, 2000, "step " + sheet.step)
                tryVerify(() => host.item !== null, 2000, "step " + sheet.step + " shows a panel")
                verify(host.item.width > 100 && host.item.height > 100, "step " + sheet.step)
                if (sheet.inside) verify(findChild(host.item, sheet.inside), sheet.inside)
                if (sheet.step === 7)
                    verify(findChild(host.item, "shortcutRecorder").hotkeyData, "the recorder starts from the stored shortcut")
                keyClick(Qt.Key_Escape)
                tryVerify(() => !AlertController.isPresented, 2000, "Escape closes step " + sheet.step + "'s panel")
                cleanup()
            }
        }

        function test_practiceStepsThenFinalScreen() {
            open(9)
            let page = item("stepContent").item
            verify(page.emailStep, "position 9 is the e-mail practice")
            verify(findChild(page, "mockWindow"))
            // While a practice step shows, the hotkey dictates.
            verify(harness.pressKey(63))
            tryVerify(function() { return harness.practiceStarts() === 1 })
            verify(harness.releaseKey(63))
            mouseClick(visibleItem("nextButton", page))
            tryCompare(view.coordinator, "currentStep", 10)
            page = item("stepContent").item
            verify(!page.emailStep, "position 10 is the notes practice")
            mouseClick(visibleItem("backButton", page))
            tryCompare(view.coordinator, "currentStep", 9)
            tryVerify(function() { return item("stepContent").item && item("stepContent").item.emailStep })
            cleanup()
            open(10)
            mouseClick(visibleItem("nextButton", item("stepContent").item))
            tryCompare(view.coordinator, "currentStep", 11)
            const hotkey = harness.services.hotkeyDisplayText()
            verify(hotkey.length > 0)
            tryVerify(function() { return item("subtitle").text.indexOf(hotkey) >= 0 })
            verify(!harness.onboardingCompleted())
            mouseClick(item("startNowButton"))
            tryVerify(function() { return harness.onboardingCompleted() })
        }
    }
}
