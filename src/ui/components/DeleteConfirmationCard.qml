import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// A card for the app's alert host that asks before something is deleted: title, message, "Cancel"
// and the destructive "Delete" in red, both of one height. The host's Escape calls cancel(); the
// host gives "Cancel" focus on open, so Space never deletes by surprise.
Item {
    id: root
    property string title
    property string message
    signal cancelled()
    signal confirmed()

    readonly property Item initialFocusItem: cancelButton

    function cancel() { root.cancelled() }

    objectName: "deleteConfirmation"
    implicitWidth: 340
    implicitHeight: content.implicitHeight + 48
    width: implicitWidth
    height: implicitHeight

    RectangularGlow {
        anchors.fill: card
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        glowRadius: 10
        spread: 0
        cornerRadius: 12 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.1)
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: "white"
        border.width: 1
        border.color: Theme.divider
    }
    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.black
        }
        Text {
            objectName: "message"
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.Wrap
            lineHeight: 1.15
            font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.black; opacity: 0.7
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            SettingsButton {
                id: cancelButton
                objectName: "cancelDelete"
                Layout.preferredWidth: 1
                text: "Cancel"
                onClicked: root.cancelled()
            }
            SettingsButton {
                id: deleteButton
                objectName: "confirmDelete"
                Layout.preferredWidth: 1
                text: "Delete"
                contentItem: Text {
                    text: deleteButton.text
                    font: deleteButton.font
                    color: Theme.systemRed
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.confirmed()
            }
        }
    }
}
