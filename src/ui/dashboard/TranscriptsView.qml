pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// The history: count line and a lazily built list, ten rows at a time, newest first.
ColumnLayout {
    id: root
    required property TranscriptsViewModel model
    // The alert host that asks before a delete.
    required property DashboardModels models
    property bool animationStarted: false
    spacing: 16

    DeleteTranscriptConfirmation {
        id: deleteConfirmation
        models: root.models
        viewModel: root.model
    }

    Timer { interval: 100; running: true; onTriggered: root.animationStarted = true }

    ColumnLayout {
        spacing: 6
        Text { text: "History"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
        Text {
            objectName: "countLine"
            text: root.model.transcriptCount + (root.model.transcriptCount === 1 ? " transcript" : " transcripts")
            font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium
            color: Theme.black; opacity: 0.6
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ListView {
            id: list
            objectName: "transcriptList"
            // The clip reaches a little past the rows, so a focused button's ring at a row's edge shows whole.
            readonly property real ringRoom: 4
            anchors.fill: parent
            anchors.leftMargin: -ringRoom
            anchors.rightMargin: -ringRoom
            visible: root.model.paginatedCount > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.paginatedTranscripts
            cacheBuffer: 0
            delegate: TranscriptRow {
                x: list.ringRoom
                width: ListView.view.width - 2 * list.ringRoom
                viewModel: root.model
                entrance: root.animationStarted
                onDeleteRequested: deleteConfirmation.ask(transcriptId)
                // Rows are made as they come into view: the last one pulls the next page.
                Component.onCompleted: if (isLast && root.model.hasMoreContent) Qt.callLater(root.model.loadMoreContent)
            }
            // Reaching the end of the loaded rows pulls the next page (loading is synchronous, so
            // the end never shows a progress indicator).
            onAtYEndChanged: if (atYEnd && root.model.hasMoreContent) root.model.loadMoreContent()
            onContentHeightChanged: if (atYEnd && root.model.hasMoreContent && contentHeight <= height) root.model.loadMoreContent()
        }

        ColumnLayout {
            objectName: "emptyState"
            anchors.fill: parent
            visible: root.model.paginatedCount === 0 && root.model.transcriptCount === 0 && !root.model.isLoadingMore
            spacing: 16
            Item { Layout.fillHeight: true }
            // The page has no search or filter, so an empty list means nothing was dictated yet.
            Icon { Layout.alignment: Qt.AlignHCenter; name: "waveform"; size: 40; color: Qt.rgba(0.56, 0.56, 0.58, 0.3) }
            Text { objectName: "emptyTitle"; Layout.alignment: Qt.AlignHCenter; text: "No transcripts yet"
                   font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Your dictations will appear here"
                   font.family: Theme.fontFamily; font.pixelSize: 14; color: Theme.grey }
            Item { Layout.fillHeight: true }
        }
    }
}
