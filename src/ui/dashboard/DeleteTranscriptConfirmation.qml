import QtQuick
import Tarrow.Components
import Tarrow.Dashboard

// Asks before a saved dictation is deleted, as a card of the app-wide alert host. Not "Bound": the
// host instantiates the card outside this file.
QtObject {
    id: root
    required property DashboardModels models
    required property TranscriptsViewModel viewModel
    // The transcript the shown card is about.
    property string transcriptId: ""

    function ask(id) {
        transcriptId = id
        root.models.alerts.present(card)
    }

    readonly property Component card: Component {
        DeleteConfirmationCard {
            title: "Delete Transcript"
            message: "Are you sure you want to delete this transcript? This action cannot be undone."
            onCancelled: {
                root.transcriptId = ""
                root.models.alerts.dismiss()
            }
            onConfirmed: {
                const id = root.transcriptId
                root.transcriptId = ""
                root.models.alerts.dismiss()
                if (id !== "") root.viewModel.deleteTranscript(id)
            }
        }
    }
}
