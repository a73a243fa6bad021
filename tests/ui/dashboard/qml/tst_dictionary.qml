import QtQuick
import QtTest
import Tarrow.Dictionary
import Tarrow.DashboardTest

// The dictionary page: placeholder and fields follow the switch, team rows, empty result.
TestCase {
    id: test
    name: "Dictionary"
    when: windowShown
    visible: true
    width: 740
    height: 651

    Component {
        id: pageComponent
        GlossaryView {
            width: 740
            height: 651
            model: Services.models.createGlossaryViewModel()
        }
    }

    Component {
        id: unsizedPage
        GlossaryView { model: Services.models.createGlossaryViewModel() }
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

    // The page is made before its slot has a size, as the dashboard's page loader makes it.
    function test_firstLayoutKeepsTheDescriptionClearOfTheNextTitle() {
        const page = createTemporaryObject(unsizedPage, test)
        waitForRendering(page)
        page.width = 740
        page.height = 651
        waitForRendering(page)
        const description = findByName(page, "headerDescription")
        const title = findByName(page, "addTermsTitle")
        compare(description.lineCount, 2, "the description wraps into a narrow column")
        verify(title.mapToItem(page, 0, 0).y >= description.mapToItem(page, 0, description.height).y,
               "\"Add New Terms\" is drawn over the description")
    }

    // The search box is 264 wide at the title row's trailing end, flush with the list's right edge.
    function test_searchBoxEndsAtTheListsEdge() {
        const page = createTemporaryObject(pageComponent, test)
        waitForRendering(page)
        const box = findByName(page, "searchBox")
        const list = findByName(page, "listHeader")
        compare(box.width, 264)
        compare(box.height, 36)
        fuzzyCompare(box.mapToItem(page, box.width, 0).x, list.mapToItem(page, list.width, 0).x, 0.5)
    }

    function test_replacementSwitch() {
        const page = createTemporaryObject(pageComponent, test)
        const field = findByName(page, "termField")
        compare(field.placeholderText, "Term...")
        verify(!findByName(page, "replacementField").visible)
        page.model.isReplacementEnabled = true
        compare(field.placeholderText, "Original...")
        verify(findByName(page, "replacementField").visible)
    }

    function test_teamRowsAndEmptyResults() {
        Services.setTeamTerm("Archers")
        const page = createTemporaryObject(pageComponent, test)
        page.model.selectedTab = "Team Terms"
        compare(findByName(page, "termCount").text, "1 term")
        page.model.searchText = "zzz"
        compare(findByName(page, "termCount").text, "0 terms")
        verify(findByName(page, "noTerms").visible)
    }

    function test_blankAddDoesNothing() {
        const page = createTemporaryObject(pageComponent, test)
        page.model.newTerm = "   "
        mouseClick(findByName(page, "addButton"))
        verify(!findByName(page, "errorLine").visible)
    }
}
