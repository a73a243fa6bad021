import QtQuick
import QtTest
import Tarrow.Settings
import Tarrow.Overlay
import Tarrow.Components
import SettingsTest

// The settings page and its panels in a test window: tabs, rows, locks, the delete confirmation,
// the profile's save row, the hotkey panel's rows, the language panel and the microphone card.
Item {
    id: window
    width: 1000
    height: 800

    Component {
        id: pageComponent
        SettingsView {
            anchors.fill: parent
            sessionManager: Harness.session
            hub: Harness.hub
        }
    }
    Component { id: hotkeys; HotkeyBindingView { hub: Harness.hub } }
    Component { id: languages; LanguageSelectionView {} }
    Component { id: microphones; MicrophoneSelectionView {} }
    Component { id: languageCard; LanguageCard {} }
    Component { id: cardComponent; SettingsCard { width: 500 } }
    // A sidebar row beside the page: a click gives it focus, as in the window.
    SidebarButton { id: sidebarRow; objectName: "sidebarRow"; text: "Settings"; x: 4; y: 4; z: 5 }
    // The app's alert host, as the root view has it.
    AlertContentHost { id: alertHost; anchors.centerIn: parent; z: 10 }

    TestCase {
        name: "SettingsPage"
        when: windowShown
        visible: true

        function init() { Harness.reset() }
        function cleanup() { AlertController.dismiss() }

        function page(tab) {
            const props = { viewModel: Harness.settingsViewModel(), microphoneCards: Harness.microphoneCards() }
            if (tab !== undefined) props.initialTab = tab
            const p = createTemporaryObject(pageComponent, window, props)
            waitForRendering(p)
            return p
        }
        function vm(p) { return p.viewModel }
        function content(p) { return findChild(p, "tabContent").item }

        function test_tabsAndTheirSelection() {
            const p = page()
            compare(p.selectedTab, "General")
            verify(findChild(p, "ocrSwitch"))
            const account = page("Account")
            verify(findChild(account, "firstNameField"))
            compare(findChild(account, "tab_Account").isSelected, true)

            Harness.postOpenSettingsTab("Privacy")
            compare(account.selectedTab, "Privacy")
            Harness.postOpenSettingsTab(42)
            Harness.postOpenSettingsTab(undefined)
            compare(account.selectedTab, "Privacy")
            Harness.postOpenSettingsTab("privacy")
            compare(content(account), null)
            for (const t of account.tabs) verify(!findChild(account, "tab_" + t).isSelected)

            // Hidden pages do not follow.
            account.visible = false
            Harness.postOpenSettingsTab("Account")
            compare(account.selectedTab, "privacy")
        }

        // The rows speak of this desktop, not of a Mac's hardware or keys.
        function test_rowTextsNameNoMacHardware() {
            const p = page()
            for (const tab of p.tabs) {
                const shown = page(tab)
                const stack = [content(shown)]
                while (stack.length) {
                    const node = stack.shift()
                    if (!node) continue
                    if (node.objectName === "cardTitle" || node.objectName === "cardDescription")
                        for (const word of ["MacBook", "Command", "Option"])
                            verify(node.text.indexOf(word) < 0, tab + ": " + node.text)
                    for (let i = 0; i < node.children.length; ++i) stack.push(node.children[i])
                }
            }
        }

        function test_switchesWriteTheirSetting_data() {
            return [
                { tag: "mute", tab: "General", name: "muteSwitch", key: "muteNotifications", value: true },
                { tag: "privacy", tab: "Privacy", name: "privacySwitch", key: "privacyMode", value: false },
                { tag: "context", tab: "Privacy", name: "contextSwitch", key: "contextAwareness", value: false },
                { tag: "sounds", tab: "Audio & Mic", name: "soundsSwitch", key: "audioRecordingSounds", value: false },
                { tag: "duck", tab: "Audio & Mic", name: "duckSwitch", key: "autoMuteAudio", value: true },
                { tag: "creator", tab: "Content Creators", name: "creatorSwitch", key: "creatorMode", value: true },
            ]
        }
        function test_switchesWriteTheirSetting(data) {
            const p = page(data.tab)
            mouseClick(findChild(p, data.name))
            compare(Harness.stored("preferences.json", data.key), data.value)
        }

        function test_launchAtLoginCreatesAndRemovesTheEntry() {
            const p = page()
            const s = findChild(p, "launchSwitch")
            mouseClick(s)
            verify(!Harness.loginItemEnabled())
            mouseClick(s)
            verify(Harness.loginItemEnabled())
        }

        function test_teamPolicyLocksWriteNothing() {
            const p = page("Privacy")
            Harness.setTeamPolicy(true, true)
            const row = findChild(p, "privacyModeRow")
            tryCompare(findChild(row, "cardDescription"), "text", "Privacy mode is enforced by your organization and cannot be disabled.")
            compare(findChild(findChild(p, "contextRow"), "cardDescription").text,
                    "Context awareness is disabled by your organization and cannot be enabled.")
            const locked = findChild(row, "lockedSwitch")
            compare(locked.isOn, true)
            mouseClick(locked)
            compare(vm(p).privacyMode, true)
            compare(Harness.stored("preferences.json", "privacyMode") ?? true, true)
            Harness.setTeamPolicy(false, false)
            tryVerify(() => findChild(p, "privacySwitch") !== null)
            compare(findChild(p, "privacySwitch").isOn, true)
        }

        function test_deleteNeedsConfirmation() {
            const p = page("Privacy")
            mouseClick(findChild(p, "deleteAll"))
            verify(p.showDeleteConfirmation)
            verify(AlertController.isPresented, "not a card of the alert host")
            tryVerify(() => alertHost.item !== null)
            const card = alertHost.item
            compare(card.objectName, "deleteConfirmation")
            compare(findChild(card, "title").text, "Delete All Transcripts")
            compare(findChild(card, "message").text,
                    "Are you sure you want to permanently delete all transcripts? This action cannot be undone.")
            compare(findChild(card, "cancelDelete").height, findChild(card, "confirmDelete").height)
            mouseClick(findChild(card, "cancelDelete"))
            verify(!AlertController.isPresented)
            verify(!p.showDeleteConfirmation)
            verify(Harness.toasts.length === 0)

            mouseClick(findChild(p, "deleteAll"))
            tryVerify(() => alertHost.item !== null)
            mouseClick(findChild(alertHost.item, "confirmDelete"))
            tryVerify(() => Harness.toasts.length === 1)
            verify(!p.showDeleteConfirmation)
            verify(!AlertController.isPresented)
        }

        // Escape is Cancel in the confirmation and closes the panels; Return presses the focused
        // button, else it is the default button where there is one (none on a destructive question).
        function test_escapeClosesTheAlertsAndReturnRunsTheDefault_data() {
            return [
                { tag: "deleteAll", tab: "Privacy", opener: "deleteAll" },
                { tag: "hotkeys", tab: "General", opener: "changeBindings" },
                { tag: "languages", tab: "General", opener: "changeLanguages" },
                { tag: "microphone", tab: "Audio & Mic", opener: "microphonePicker" },
            ]
        }
        function test_escapeClosesTheAlertsAndReturnRunsTheDefault(data) {
            const p = page(data.tab)
            mouseClick(findChild(p, data.opener))
            tryVerify(() => alertHost.item !== null)
            keyClick(Qt.Key_Return)
            if (data.tag === "hotkeys" || data.tag === "deleteAll") {
                // The panel opens on its close button (the card on Cancel), which Return presses as
                // Space does: it closes and deletes nothing.
                tryVerify(() => !AlertController.isPresented, 2000, "Return on the focused button")
                mouseClick(findChild(p, data.opener))
                tryVerify(() => alertHost.item !== null)
            } else if (data.tag === "microphone") {
                tryVerify(() => !AlertController.isPresented, 2000, "Return is Save")
                mouseClick(findChild(p, data.opener))
                tryVerify(() => alertHost.item !== null)
            } else {
                verify(AlertController.isPresented, "Return did something without a default button")
            }
            keyClick(Qt.Key_Escape)
            tryVerify(() => !AlertController.isPresented)
            verify(!p.showDeleteConfirmation)
            compare(Harness.toasts.filter(t => t.indexOf("All transcripts") >= 0).length, 0)
        }

        // Opened, the card's Cancel holds focus with its ring; Tab goes round the card; closed, the
        // button that asked has focus back with its ring, so the next Tab starts where the user sees.
        function test_theConfirmationIsWorkedByKeyboard() {
            const p = page("Privacy")
            const opener = findChild(p, "deleteAll")
            opener.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => alertHost.item !== null)
            const cancel = findChild(alertHost.item, "cancelDelete")
            verify(cancel.activeFocus, "nothing has focus in the card")
            verify(findChild(cancel, "focusRing").visible)
            keyClick(Qt.Key_Tab)
            verify(findChild(alertHost.item, "confirmDelete").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(cancel.activeFocus, "Tab leaves the alert for the page behind it")
            keyClick(Qt.Key_Space)
            verify(!AlertController.isPresented)
            tryVerify(() => opener.activeFocus, 1000, "focus goes back to the button that asked")
            verify(findChild(opener, "focusRing").visible, "the returned focus shows no ring")
        }

        // A panel opened with the mouse gives focus back to the button that opened it, without a
        // ring, and not to what held focus before (the sidebar row a click had focused); opened from
        // the keyboard (Return on the button, as Space) it comes back with the ring. Every panel
        // opens with a control of its own focused.
        function test_focusGoesBackToTheOpener_data() {
            const rows = []
            for (const keyboard of [false, true]) {
                const how = keyboard ? " by keyboard" : " by mouse"
                rows.push({ tag: "deleteAll" + how, tab: "Privacy", opener: "deleteAll", keyboard: keyboard, first: "cancelDelete" },
                          { tag: "hotkeys" + how, tab: "General", opener: "changeBindings", keyboard: keyboard, first: "closeButton" },
                          { tag: "languages" + how, tab: "General", opener: "changeLanguages", keyboard: keyboard, first: "languageSearch" },
                          { tag: "microphone" + how, tab: "Audio & Mic", opener: "microphonePicker", keyboard: keyboard, first: "microphoneRow0" })
            }
            return rows
        }
        function test_focusGoesBackToTheOpener(data) {
            const p = page(data.tab)
            mouseClick(sidebarRow)
            verify(sidebarRow.activeFocus)
            const opener = findChild(p, data.opener)
            if (data.keyboard) {
                opener.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
            } else {
                mouseClick(opener)
            }
            tryVerify(() => alertHost.item !== null, 1000, "the panel did not open")
            if (data.first !== undefined) {
                const first = findChild(alertHost.item, data.first)
                tryVerify(() => first.activeFocus, 1000, data.first + " has no focus")
            }
            keyClick(Qt.Key_Escape)
            tryVerify(() => !AlertController.isPresented)
            tryVerify(() => opener.activeFocus, 1000, "focus did not go back to the button that opened the panel")
            compare(findChild(opener, "focusRing").visible, data.keyboard)
            verify(!findChild(sidebarRow, "focusRing").visible, "a ring on the sidebar row")
        }

        function test_toastTextIsStoredOnEveryKeystroke() {
            const p = page("Content Creators")
            const field = findChild(p, "toastTextField")
            field.forceActiveFocus()
            keyClick(Qt.Key_H)
            compare(Harness.stored("preferences.json", "customToastText"), "h")
            keyClick(Qt.Key_I)
            compare(Harness.stored("preferences.json", "customToastText"), "hi")
            compare(Harness.stored("preferences.json", "creatorMode"), false)
        }

        function test_saveRowOnlyWhileUnsavedAndSignedIn() {
            const p = page("Account")
            const save = findChild(p, "saveChanges")
            verify(!save.parent.visible)
            // Nobody is signed in here: edits leave the flag as it was.
            findChild(p, "firstNameField").forceActiveFocus()
            keyClick(Qt.Key_A)
            verify(!save.parent.visible)
        }

        function test_hotkeyPanelRows() {
            const vm = Harness.settingsViewModel()
            const panel = createTemporaryObject(hotkeys, window, { viewModel: vm })
            waitForRendering(panel)
            const dictation = findChild(panel, "dictationSection")
            const assistant = findChild(panel, "assistantSection")
            verify(!findChild(dictation, "removeHotkey").visible, "the only dictation hotkey has no remove")
            compare(vm.commandModeHotkeyDataArray.length, 0)
            // "Add Hotkey" stands at the same place in every section, with one row above it or none.
            const centre = section => {
                const b = findChild(findChild(panel, section), "addHotkey")
                return Math.round(b.mapToItem(panel, b.width / 2, 0).x)
            }
            compare(centre("dictationSection"), centre("assistantSection"))
            compare(centre("handsFreeSection"), centre("assistantSection"))
            const add = findChild(assistant, "addHotkey")
            verify(add.visible)
            for (let i = 0; i < 4; ++i) {
                mouseClick(add)
                tryCompare(vm.commandModeHotkeyDataArray, "length", i + 1)
                if (i === 0) {
                    // With a removable row in the assistant's list and none in the dictation's, the
                    // recorders and "Add Hotkey" still stand in one column.
                    waitForRendering(panel)
                    const left = section => {
                        const r = findChild(findChild(findChild(panel, section), "hotkeyRow0"), "recorder")
                        return Math.round(r.mapToItem(panel, 0, 0).x)
                    }
                    compare(left("dictationSection"), left("assistantSection"))
                    compare(centre("dictationSection"), centre("assistantSection"))
                }
            }
            tryVerify(() => !add.visible, 1000, "no add button at 4")
            compare(assistant.newlyAdded, [0, 1, 2, 3])
            waitForRendering(panel)
            mouseClick(findChild(findChild(assistant, "hotkeyRow0"), "removeHotkey"))
            tryCompare(vm.commandModeHotkeyDataArray, "length", 3)
            compare(assistant.newlyAdded, [1, 2, 3], "other indices never shift")
            verify(add.visible)
        }

        function label(section, i) { return findChild(findChild(section, "hotkeyRow" + i), "recorderLabel").text }
        function chord(keys) {
            for (const k of keys) Harness.press(k)
            wait(20)
            for (const k of keys) Harness.release(k)
            Harness.advance(150) // the duplicate check
            wait(20)
            Harness.advance(600) // the stop after a refusal
            wait(20)
        }

        function test_rejectedRecordingRemovesTheRowButRestoresTheOnlyDictationHotkey() {
            const vm = Harness.settingsViewModel()
            const panel = createTemporaryObject(hotkeys, window, { viewModel: vm })
            waitForRendering(panel)
            const dictation = findChild(panel, "dictationSection")
            const handsFree = findChild(panel, "handsFreeSection")
            const fnLabel = label(dictation, 0)

            // A new hands-free row records at once: Control+Shift is free, so it is stored.
            mouseClick(findChild(handsFree, "addHotkey"))
            tryCompare(vm.handsFreeHotkeyDataArray, "length", 1)
            waitForRendering(panel)
            tryVerify(() => Harness.tapInstalled(), 2000, "recording")
            chord([59, 56])
            compare(vm.handsFreeHotkeyDataArray.length, 1)
            compare(handsFree.newlyAdded, [])
            const taken = label(handsFree, 0)
            verify(taken !== fnLabel)

            // Rows check against the lists as they were when shown: open the panel again.
            panel.destroy()
            const again = createTemporaryObject(hotkeys, window, { viewModel: vm })
            waitForRendering(again)
            const dictation2 = findChild(again, "dictationSection")
            // The same on the only dictation hotkey: refused, and its Fn comes back.
            mouseClick(findChild(findChild(dictation2, "hotkeyRow0"), "recorderField"))
            chord([59, 56])
            verify(Harness.toasts.indexOf("Duplicate Hotkey / This hotkey is already used for another hotkey") >= 0,
                   Harness.toasts.join(", "))
            compare(vm.hotkeyDataArray.length, 1)
            tryCompare(Harness, "lastStoredHotkeyLabel", fnLabel)

            // An existing assistant row that records a taken combination goes.
            mouseClick(findChild(findChild(again, "assistantSection"), "addHotkey"))
            tryCompare(vm.commandModeHotkeyDataArray, "length", 1)
            waitForRendering(again)
            chord([59, 56])
            tryCompare(vm.commandModeHotkeyDataArray, "length", 0)
        }

        // Escape before any key cancels: a row just added goes again, an older row keeps its hotkey.
        function test_escapeTakesBackANewRowAndKeepsAnOldOne() {
            const vm = Harness.settingsViewModel()
            const panel = createTemporaryObject(hotkeys, window, { viewModel: vm })
            waitForRendering(panel)
            const toasts = Harness.toasts.length
            const assistant = findChild(panel, "assistantSection")
            mouseClick(findChild(assistant, "addHotkey"))
            tryCompare(vm.commandModeHotkeyDataArray, "length", 1)
            tryVerify(() => Harness.tapInstalled(), 2000, "recording")
            Harness.press(53)
            Harness.release(53)
            tryCompare(vm.commandModeHotkeyDataArray, "length", 0)
            compare(assistant.newlyAdded, [])

            const dictation = findChild(panel, "dictationSection")
            const before = label(dictation, 0)
            mouseClick(findChild(findChild(dictation, "hotkeyRow0"), "recorderField"))
            verify(Harness.tapInstalled())
            Harness.press(53)
            Harness.release(53)
            verify(!Harness.tapInstalled())
            compare(vm.hotkeyDataArray.length, 1)
            compare(label(dictation, 0), before)
            compare(Harness.toasts.length, toasts, Harness.toasts.join(", "))
        }

        function test_hotkeyExistingListsLeaveTheRowOut() {
            const vm = Harness.settingsViewModel()
            vm.addCommandModeHotkey()
            vm.addHandsFreeHotkey()
            wait(0)
            tryCompare(vm.handsFreeHotkeyDataArray, "length", 1)
            compare(vm.existingHotkeysFor(0, 0).length, 2)
            compare(vm.existingHotkeysFor(1, 0).length, 2)
            compare(vm.existingHotkeysFor(1, 5).length, 3)
        }

        function test_languagePanel() {
            const vm = Harness.settingsViewModel()
            const panel = createTemporaryObject(languages, window, { viewModel: vm })
            waitForRendering(panel)
            const sel = panel.selection
            compare(sel.candidates.length, 102)
            verify(!findChild(panel, "noLanguageFound").visible)
            sel.searchText = "klingon"
            compare(sel.candidates.length, 0)
            verify(findChild(panel, "noLanguageFound").visible, "an empty search shows a blank grid")
            sel.searchText = "chinese"
            waitForRendering(panel)
            const traditional = findChild(panel, "language_zh-hant")
            compare(findChild(traditional, "languageFlag").text, "\uD83C\uDDF9\uD83C\uDDFC", "the flag is cut by the elision")
            compare(findChild(traditional, "languageName").text, "Chinese Traditional")
            verify(!findChild(traditional, "languageName").truncated, "\"Chinese Traditional\" is cut")
            // At the width the application's panel gives a card (about 120 points; this window's
            // panel is wider) the long name takes a second line and keeps its end.
            const narrow = createTemporaryObject(languageCard, window,
                { code: "zh-hant", displayName: "Chinese Traditional \uD83C\uDDF9\uD83C\uDDFC", width: 120 })
            waitForRendering(narrow)
            verify(!findChild(narrow, "languageName").truncated, "\"Chinese Traditional\" is cut in a narrow card")
            compare(findChild(narrow, "languageFlag").text, "\uD83C\uDDF9\uD83C\uDDFC")
            // Catalan's flag (a black flag, no country letters) stands at the card's end as every other.
            sel.searchText = "catalan"
            waitForRendering(panel)
            const catalan = findChild(panel, "language_ca")
            compare(findChild(catalan, "languageName").text, "Catalan")
            compare(findChild(catalan, "languageFlag").text, "\uD83C\uDFF4")
            const flag = findChild(catalan, "languageFlag")
            compare(Math.round(flag.mapToItem(catalan, flag.width, 0).x), Math.round(catalan.width - catalan.rightPadding))
            sel.searchText = "english"
            verify(!findChild(panel, "noLanguageFound").visible)
            compare(sel.candidates.length, 2)
            waitForRendering(panel) // the grid lays out its new cards
            compare(sel.tempSelectedLanguages, ["en"]) // a new store starts with English
            mouseClick(findChild(panel, "language_en-gb"))
            compare(Harness.stored("preferences.json", "selectedLanguages"), ["en", "en-gb"])
            // Chips by name: "British English" before "English".
            tryVerify(() => findChild(panel, "chip_en-gb") !== null)
            compare(sel.chips.map(c => c.code), ["en-gb", "en"])
            mouseClick(findChild(panel, "language_en"))
            compare(Harness.stored("preferences.json", "selectedLanguages"), ["en-gb"])
            mouseClick(findChild(panel, "language_en"))
            mouseClick(findChild(panel, "clearSearch"))
            compare(sel.searchText, "")
            mouseClick(findChild(panel, "autoDetectToggle"))
            compare(findChild(panel, "selectedStatus").text, "Auto-detect is enabled")
            verify(findChild(panel, "autoDetectMessage").visible)
            compare(Harness.stored("preferences.json", "selectedLanguages").length, 2)
            mouseClick(findChild(panel, "closeButton"))
            verify(!AlertController.isPresented)
        }

        function test_microphoneCardSavesAndCancelGivesTheDefaultBack() {
            const before = Harness.defaultInputName()
            const card = createTemporaryObject(microphones, window,
                                               { viewModel: Harness.microphoneCards().makeCard() })
            waitForRendering(card)
            const row0 = findChild(card, "microphoneRow0")
            verify(row0)
            compare(findChild(card, "microphoneRow1").Accessible.name, "Built-in Audio Analog Stereo")
            compare(findChild(findChild(card, "microphoneRow1"), "description").text, "Preferred microphone")
            compare(findChild(findChild(card, "microphoneRow2"), "description").text,
                    "Bluetooth device - May have sound quality issues")
            mouseClick(findChild(card, "microphoneRow3"))
            Harness.advance(200)
            tryVerify(() => findChild(findChild(card, "microphoneRow3"), "levelBars").visible)
            // The switch and its give-back are made off the UI thread.
            tryVerify(() => Harness.defaultInputName() === "USB Audio Interface")
            mouseClick(findChild(card, "cancelButton"))
            card.destroy()
            tryVerify(() => Harness.defaultInputName() === before)
            compare(Harness.storedMicrophone(), "meta:defaultInput")

            const again = createTemporaryObject(microphones, window,
                                                { viewModel: Harness.microphoneCards().makeCard() })
            waitForRendering(again)
            mouseClick(findChild(again, "microphoneRow3"))
            mouseClick(findChild(again, "saveButton"))
            compare(Harness.storedMicrophone(), "uid:alsa_input.usb-focusrite")
        }

        function test_cardKeepsTheControlTopRight() {
            const card = createTemporaryObject(cardComponent, window, {
                title: "Title", description: "A long description that wraps. ".repeat(20), icon: "mic",
                trailingContentLocation: "bottom" })
            const control = Qt.createQmlObject('import QtQuick; Rectangle { width: 40; height: 20 }',
                                               findChild(card, "trailingContent"))
            waitForRendering(card)
            const pos = control.mapToItem(card, 0, 0)
            compare(pos.y, 0)
            compare(pos.x + control.width, card.width)
            verify(findChild(card, "cardDescription").lineCount > 1)
        }
    }
}
