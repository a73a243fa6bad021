import QtQuick
import QtTest
import Tarrow.Dashboard
import Tarrow.DashboardTest

// The history page: count line, pages of ten pulled by scrolling, row kinds and delete.
TestCase {
    id: test
    name: "History"
    when: windowShown
    visible: true
    width: 700
    height: 500

    Component {
        id: historyComponent
        TranscriptsView {
            width: 700
            height: 500
            model: Services.models.createTranscriptsViewModel()
            models: Services.models
        }
    }
    // The alert host as the window draws it.
    Loader {
        id: alertHost
        z: 10
        width: 700
        height: 500
        active: Services.models.alerts.isPresented
        sourceComponent: Services.models.alerts.content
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

    function makeHistory() {
        const h = createTemporaryObject(historyComponent, test)
        verify(h)
        Services.pump()
        waitForRendering(h)
        return h
    }

    function cleanup() { Services.clearTranscripts() }

    function test_emptyHistory() {
        const h = makeHistory()
        compare(findByName(h, "countLine").text, "0 transcripts")
        verify(findByName(h, "emptyState").visible)
        compare(findByName(h, "emptyTitle").text, "No transcripts yet", "no search or filter to blame")
    }

    function test_oneTranscriptIsCountedInTheSingular() {
        Services.writeTranscripts(1)
        compare(findByName(makeHistory(), "countLine").text, "1 transcript")
    }

    function test_scrollingPullsTenAtATime() {
        Services.writeTranscripts(25)
        const h = makeHistory()
        compare(findByName(h, "countLine").text, "25 transcripts")
        compare(h.model.paginatedCount, 10)
        const list = findByName(h, "transcriptList")
        tryVerify(() => { list.positionViewAtEnd(); return h.model.paginatedCount === 20 })
        tryVerify(() => { list.positionViewAtEnd(); return h.model.paginatedCount === 25 })
        verify(!h.model.hasMoreContent)
    }

    function test_rowKindsAndShowMore() {
        Services.writeTranscript("x".repeat(151))
        Services.writeTranscript("ERROR_TRANSCRIBING")
        Services.writeTranscript("")
        Services.writeTranscript("x".repeat(150))
        const h = makeHistory()
        const list = findByName(h, "transcriptList")
        // Newest first: the 150-character text, silent, failed, then the long one.
        const texts = []
        const more = []
        for (let i = 0; i < 4; ++i) {
            const row = list.itemAtIndex(i)
            verify(row)
            texts.push(findByName(row, "transcriptText").text)
            more.push(findByName(row, "showMore").visible)
        }
        compare(texts[1], "Recording was silent")
        compare(texts[2], "Recording failed to transcribe.")
        compare(more, [false, false, false, true])
        verify(findByName(list.itemAtIndex(2), "retranscribe").enabled, "failed rows can be re-transcribed")
        verify(list.itemAtIndex(3).isLast)
    }

    function test_deleteAsksInTheAlertHost() {
        Services.writeTranscripts(3)
        const h = makeHistory()
        const list = findByName(h, "transcriptList")
        const alerts = Services.models.alerts
        const firstId = list.itemAtIndex(0).transcriptId
        const secondId = list.itemAtIndex(1).transcriptId

        // Cancel deletes nothing.
        mouseClick(findByName(list.itemAtIndex(1), "delete"))
        verify(alerts.isPresented)
        tryVerify(() => alertHost.item !== null)
        const card = findByName(alertHost.item, "deleteConfirmation")
        verify(card)
        compare(findByName(card, "title").text, "Delete Transcript")
        compare(findByName(card, "message").text,
                "Are you sure you want to delete this transcript? This action cannot be undone.")
        waitForRendering(alertHost.item)
        mouseClick(findByName(card, "cancelDelete"))
        verify(!alerts.isPresented)
        Services.pump()
        compare(h.model.transcriptCount, 3, "cancel leaves everything")

        // Escape: the host calls the card's cancel(), which deletes nothing.
        mouseClick(findByName(list.itemAtIndex(1), "delete"))
        tryVerify(() => alertHost.item !== null)
        verify(typeof alertHost.item.cancel === "function")
        alertHost.item.cancel()
        verify(!alerts.isPresented)
        Services.advance(400)
        Services.pump()
        compare(h.model.transcriptCount, 3)

        // Dismissed by the backdrop: nothing deleted either.
        mouseClick(findByName(list.itemAtIndex(1), "delete"))
        verify(alerts.isPresented)
        alerts.dismiss()
        Services.advance(400)
        Services.pump()
        compare(h.model.transcriptCount, 3)

        // Delete removes the row it was asked for, and only it.
        mouseClick(findByName(list.itemAtIndex(1), "delete"))
        tryVerify(() => alertHost.item !== null && findByName(alertHost.item, "confirmDelete") !== null)
        waitForRendering(alertHost.item)
        mouseClick(findByName(alertHost.item, "confirmDelete"))
        verify(!alerts.isPresented)
        Services.pump()
        tryCompare(h.model, "transcriptCount", 2)
        // Rows are removed in place now (no reset): the removed row's delegate may leave a frame later.
        const shown = () => [0, 1].map(i => list.itemAtIndex(i) ? list.itemAtIndex(i).transcriptId : "")
        tryVerify(() => shown().indexOf(secondId) < 0 && shown().indexOf(firstId) >= 0, 5000,
                  "the asked-for row is gone")
        Services.advance(400)
        Services.pump()
    }

    function test_copyAndRetranscribe() {
        Services.writeTranscript("copy me")
        const h = makeHistory()
        const row = findByName(h, "transcriptList").itemAtIndex(0)
        mouseClick(findByName(row, "copy"))
        compare(Services.pasteboardText, "copy me")
        const before = Services.retranscriptions()
        mouseClick(findByName(row, "retranscribe"))
        compare(Services.retranscriptions(), before + 1)
    }
}
