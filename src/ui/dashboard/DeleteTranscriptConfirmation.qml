import QtQuick
import QtQuick.Layouts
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
        Item {
            anchors.fill: parent
            Rectangle {
                objectName: "deleteConfirmation"
                anchors.centerIn: parent
                width: 320
                height: content.implicitHeight + 40
                radius: 12
                color: "white"
                ColumnLayout {
                    id: content
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 8
                    Text {
                        objectName: "title"
                        text: "Delete Transcript"
                        font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.black
                    }
                    Text {
                        objectName: "message"
                        Layout.fillWidth: true
                        text: "Are you sure you want to delete this transcript? This action cannot be undone."
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.black; opacity: 0.7
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        spacing: 8
                        SettingsButton {
                            objectName: "cancelDelete"
                            text: "Cancel"
                            onClicked: {
                                root.transcriptId = ""
                                root.models.alerts.dismiss()
                            }
                        }
                        SettingsButton {
                            id: deleteButton
                            objectName: "confirmDelete"
                            text: "Delete"
                            contentItem: Text {
                                text: deleteButton.text
                                font: deleteButton.font
                                color: "#E5484D"
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: {
                                const id = root.transcriptId
                                root.transcriptId = ""
                                root.models.alerts.dismiss()
                                if (id !== "") root.viewModel.deleteTranscript(id)
                            }
                        }
                    }
                }
            }
        }
    }
}
