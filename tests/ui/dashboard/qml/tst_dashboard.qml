import QtQuick
import QtTest
import Tarrow.Dashboard
import Tarrow.DashboardTest

// The shell: pages by exact name, the help menu, the history page's rows and paging.
TestCase {
    id: test
    name: "Dashboard"
    when: windowShown
    visible: true
    width: 964
    height: 651

    Component {
        id: dashboardComponent
        DashboardView {
            width: 964
            height: 651
            models: Services.models
            updater: Services.updater
        }
    }

    function makeDashboard() {
        const d = createTemporaryObject(dashboardComponent, test)
        verify(d)
        Services.pump()
        waitForRendering(d)
        return d
    }

    function findByName(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findByName(kids[i], name)
            if (found) return found
        }
        if (item.contentItem && item.contentItem !== item) return findByName(item.contentItem, name)
        return null
    }

    function test_1_pagesByExactNameElseHome() {
        const d = makeDashboard()
        const loader = findByName(d, "pageLoader")
        compare(d.viewModel.page, "Home")
        verify(findByName(d, "transcriptsView"))
        d.viewModel.selectedNavigation = "Dictionary"
        tryVerify(() => findByName(d, "glossaryView") !== null)
        d.viewModel.selectedNavigation = "dictionary"
        compare(d.viewModel.page, "Home")
        tryVerify(() => findByName(d, "transcriptsView") !== null)
    }

    function test_2_sidebarClickSelectsAndHighlights() {
        const d = makeDashboard()
        const sidebar = findByName(d, "sidebar")
        const dictionaryRow = findByName(sidebar, "page Dictionary")
        verify(dictionaryRow)
        mouseClick(dictionaryRow)
        compare(d.viewModel.selectedNavigation, "Dictionary")
        verify(dictionaryRow.selected)
        verify(!findByName(sidebar, "page Home").selected)
        d.viewModel.selectedNavigation = "Nowhere"
        verify(!dictionaryRow.selected)
        verify(!findByName(sidebar, "page Settings").selected)
    }

    function test_3_helpButtonTogglesTheMenuAndLinksCloseIt() {
        const d = makeDashboard()
        const menu = findByName(d, "helpMenu")
        verify(!menu.visible)
        mouseClick(findByName(d, "helpButton"))
        verify(menu.visible)
        const before = Services.openedUrls
        mouseClick(findByName(d, "help Help Center"))
        compare(Services.openedUrls, before + 1)
        verify(!d.viewModel.showHelpOptions)
        compare(d.viewModel.page, "Home", "the dashboard keeps its page")

        mouseClick(findByName(d, "helpButton"))
        mouseClick(findByName(d, "help Report a Bug"))
        verify(Services.models.alerts.isPresented)
        verify(!d.viewModel.showHelpOptions)
        Services.models.alerts.dismiss()
        Services.advance(400)
    }

    // Return and Enter press a sidebar row as Space does; the next Tab goes on from it.
    function test_3a_returnAndEnterPressASidebarRow_data() {
        return [{ tag: "Return", key: Qt.Key_Return, page: "Dictionary" },
                { tag: "Enter", key: Qt.Key_Enter, page: "Referrals" },
                { tag: "Space", key: Qt.Key_Space, page: "Settings" }]
    }
    function test_3a_returnAndEnterPressASidebarRow(data) {
        const d = makeDashboard()
        const row = findByName(findByName(d, "sidebar"), "page " + data.page)
        row.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(d.viewModel.selectedNavigation, data.page)
        verify(row.activeFocus)
    }

    // Escape closes the help menu whether the keyboard or the mouse opened it; the keyboard's menu
    // has its first item focused with a ring, the mouse's without, and focus goes back to the button.
    function test_3b_escapeClosesTheHelpMenu_data() {
        return [{ tag: "keyboard", keyboard: true }, { tag: "mouse", keyboard: false }]
    }
    function test_3b_escapeClosesTheHelpMenu(data) {
        const d = makeDashboard()
        const button = findByName(d, "helpButton")
        const menu = findByName(d, "helpMenu")
        if (data.keyboard) {
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(button)
        }
        verify(menu.visible)
        const first = findByName(menu, "help Help Center")
        tryVerify(() => first.activeFocus, 1000, "the open menu has nothing focused")
        compare(findByName(first, "focusRing").visible, data.keyboard)
        keyClick(Qt.Key_Tab)
        verify(findByName(menu, "help Report a Bug").activeFocus, "Tab does not walk the menu")
        keyClick(Qt.Key_Escape)
        verify(!d.viewModel.showHelpOptions, "Escape left the menu open")
        verify(!menu.visible)
        verify(button.activeFocus)
        compare(findByName(button, "focusRing").visible, data.keyboard)
    }

    function test_4_updateBannerDimmedUntilTheUpdaterCanCheck() {
        Services.setNewerVersion(true)
        Services.setCanCheck(false)
        const d = makeDashboard()
        const banner = findByName(d, "updateBanner")
        verify(banner.visible)
        compare(banner.opacity, 0.6)
        mouseClick(banner)
        compare(Services.updateChecks(), 0)
        Services.setCanCheck(true)
        compare(banner.opacity, 1.0)
        mouseClick(banner)
        compare(Services.updateChecks(), 1)
        Services.setNewerVersion(false)
        verify(!banner.visible)
    }

    // Once the entrances are over nothing moves, so nothing is drawn: an endless animation left
    // running (even under an item that is not visible) or a ticking timer swaps frames at rest.
    // The home page's tip tick on the clock changes nothing that is seen.
    function test_5_atRestNoFrameIsDrawn() {
        Services.writeTranscripts(3)
        const d = makeDashboard()
        const window = test.Window.window
        let frames = 0
        const count = () => ++frames
        window.frameSwapped.connect(count)
        // The rows spring in one after another; wait for a whole second without a frame.
        let before = -1
        for (let i = 0; i < 10 && frames !== before; ++i) {
            before = frames
            wait(1000)
        }
        const settled = frames
        verify(settled === before, "the entrances never ended")
        Services.advance(5000)
        wait(1500)
        window.frameSwapped.disconnect(count)
        compare(frames - settled, 0, "frames swapped at rest")
    }
}
