import QtQuick
import QtTest
import Tarrow.Settings
import SettingsTest

// The style cards and the style-matching page in a test window: marks from the store, picks, the
// switch, the previews' fixed sizes.
Item {
    id: window
    width: 1000
    height: 900

    Component {
        id: pageComponent
        NewPersonalizationView { width: 1000 }
    }
    Component {
        id: panelComponent
        NewWorkMessagesContentView { width: 900 }
    }
    Component { id: casualPreview; CasualMessagePreview {} }
    Component { id: slackPreview; SlackMessagePreview {} }
    Component { id: emailPreview; EmailMessagePreview {} }
    Component {
        id: emailPanelComponent
        NewEmailContentView { width: 900 }
    }

    SignalSpy { id: selectSpy; signalName: "select" }

    TestCase {
        name: "StyleCards"
        when: windowShown
        visible: true

        function init() { Harness.reset(); Harness.clearLog() }

        function card(root, key) { return findChild(root, "card_" + key) }
        function marked(c) { return findChild(c, "selectedMark").visible }

        function test_newStoreMarksNothingAndAPickMovesTheMark() {
            const store = Harness.personalizationStore()
            const panel = createTemporaryObject(panelComponent, window, { preferences: store })
            selectSpy.target = panel
            selectSpy.clear()
            waitForRendering(panel)
            for (const key of ["formal", "excited", "casual"])
                verify(!marked(card(panel, key)), key)

            mouseClick(card(panel, "formal"))
            tryVerify(() => marked(card(panel, "formal")))
            verify(!marked(card(panel, "excited")))
            compare(selectSpy.count, 1)
            compare(Harness.stored("personalization_preferences.json", "workMessagingStyle"), "formal")
            compare(Harness.stored("personalization_preferences.json", "emailStyle"), "")
            compare(Harness.stored("personalization_preferences.json", "casualMessagingStyle"), "")

            // Again on the marked card: saved again and the callback runs again.
            verify(Harness.removeFile("personalization_preferences.json"))
            mouseClick(card(panel, "formal"))
            compare(selectSpy.count, 2)
            verify(Harness.fileExists("personalization_preferences.json"))
            verify(marked(card(panel, "formal")))
        }

        function test_aKeyOfAnotherListMarksNoCard() {
            Harness.setStyleKey("casualMessagingStyle", "excited")
            const page = createTemporaryObject(pageComponent, window, {
                viewModel: Harness.newPersonalizationViewModel(), preferences: Harness.personalizationStore() })
            waitForRendering(page)
            const panel = findChild(page, "categoryPanel").item
            for (const key of ["formal", "casual", "genz"])
                verify(!marked(card(panel, key)), key)
        }

        function test_switchOffDimsTabsAndCardsAndMakesThemInert() {
            const vm = Harness.newPersonalizationViewModel()
            const page = createTemporaryObject(pageComponent, window, {
                viewModel: vm, preferences: Harness.personalizationStore() })
            waitForRendering(page)
            mouseClick(findChild(page, "styleMatchingSwitch"))
            compare(vm.personalizationEnabled, false)
            compare(Harness.stored("preferences.json", "personalizationEnabled"), false)
            const tabs = findChild(page, "categoryTabs")
            const panelLoader = findChild(page, "categoryPanel")
            compare(tabs.opacity, 0.4)
            compare(panelLoader.opacity, 0.4)

            mouseClick(card(panelLoader.item, "genz"))
            mouseClick(tabs, tabs.width * 0.5, tabs.height / 2)
            wait(50)
            compare(Harness.stored("personalization_preferences.json", "casualMessagingStyle") || "", "")
            compare(vm.selectedTab, 0)

            mouseClick(findChild(page, "styleMatchingSwitch"))
            compare(panelLoader.opacity, 1)
            mouseClick(card(panelLoader.item, "genz"))
            compare(Harness.stored("personalization_preferences.json", "casualMessagingStyle"), "genz")
        }

        function test_tabsShowTheirPanelsAndReportOnlyChanges() {
            const vm = Harness.newPersonalizationViewModel()
            const page = createTemporaryObject(pageComponent, window, {
                viewModel: vm, preferences: Harness.personalizationStore() })
            waitForRendering(page)
            const loader = findChild(page, "categoryPanel")
            verify(card(loader.item, "genz"))
            vm.selectedTabTitle = "Work Messages"
            vm.selectedTabTitle = "Work Messages"
            verify(card(loader.item, "excited"))
            verify(!card(loader.item, "genz"))
            compare(Harness.logLines.filter(l => l.startsWith("Switched to")), ["Switched to workMessaging"])
            vm.selectedTabTitle = "Email"
            verify(findChild(loader.item, "exampleText"))
        }

        function test_headerCardOnlyWhenAsked() {
            const panel = createTemporaryObject(panelComponent, window,
                                                { preferences: Harness.personalizationStore(), showHeader: false })
            compare(findChild(panel, "headerCard").visible, false)
            const row = findChild(panel, "cardRow")
            compare(row.y, 0)
        }

        function test_previewsKeepTheirSizeWhateverTheExample_data() {
            const longText = "A very long example sentence that keeps going and going. ".repeat(40)
            return [
                { tag: "casual", component: casualPreview, w: 180, h: 120, example: longText },
                { tag: "slack", component: slackPreview, w: 180, h: 95, example: longText },
                { tag: "email", component: emailPreview, w: 180, h: 161, example: longText },
                { tag: "email short", component: emailPreview, w: 180, h: 161, example: "Hi" },
            ]
        }
        function test_previewsKeepTheirSizeWhateverTheExample(data) {
            const p = createTemporaryObject(data.component, window, { example: data.example })
            waitForRendering(p)
            compare(p.width, data.w)
            compare(p.height, data.h)
        }

        function test_slackShowsThreeLinesAtMost() {
            const p = createTemporaryObject(slackPreview, window,
                                            { example: "one two three four five six seven eight nine ten ".repeat(8) })
            waitForRendering(p)
            const text = findChild(p, "exampleText")
            compare(text.lineCount, 3)
            verify(text.truncated)
        }

        // The catalogue's e-mail examples, signature included, end inside the 161-high frame.
        function test_emailExamplesFitTheirFrame() {
            const panel = createTemporaryObject(emailPanelComponent, window,
                                                { preferences: Harness.personalizationStore() })
            waitForRendering(panel)
            for (const key of ["formal", "excited", "casual"]) {
                const text = findChild(card(panel, key), "exampleText")
                verify(text, key)
                let frame = text.parent
                while (frame && frame.previewHeight === undefined) frame = frame.parent
                compare(frame.height, 161, key)
                verify(text.text.endsWith("Tamsin"), key + ": " + text.text)
                const bottom = text.mapToItem(frame, 0, text.height).y
                verify(bottom <= frame.height - 4, key + " ends at " + bottom)
            }
        }

        function test_emailKeepsLineBreaks() {
            const p = createTemporaryObject(emailPreview, window, { example: "Hi Sam,\n\nThanks.\n\nBest,\nAlex" })
            waitForRendering(p)
            compare(findChild(p, "exampleText").lineCount, 6)
        }
    }
}
