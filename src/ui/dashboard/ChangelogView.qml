pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Dashboard

// "What's New": the release notes over a dimmed backdrop; closing marks this version seen.
Item {
    id: root
    required property ChangelogViewModel model
    anchors.fill: parent

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        TapHandler { onSingleTapped: root.model.closeChangelog() }
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: 600; height: 500
        radius: 16
        color: "white"
        layer.enabled: true
        layer.effect: DropShadow { color: Qt.rgba(0, 0, 0, 0.2); radius: 20; samples: 41; transparentBorder: true }
        // Clicks inside the card never reach the backdrop.
        TapHandler {}

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24; Layout.rightMargin: 24; Layout.topMargin: 24; Layout.bottomMargin: 16
                ColumnLayout {
                    spacing: 4
                    Text { text: "What's New"; font.family: Theme.fontFamily; font.pixelSize: 18; font.weight: Font.DemiBold; color: Theme.black }
                    Text { visible: root.model.versionLine.length > 0; text: root.model.versionLine
                           font.family: Theme.fontFamily; font.pixelSize: 12; font.weight: Font.Medium; color: Theme.grey }
                }
                Item { Layout.fillWidth: true }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            ListView {
                objectName: "entries"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.bottomMargin: 16
                clip: true
                spacing: 16
                topMargin: 16; bottomMargin: 16
                model: root.model.entries
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    x: 24
                    width: ListView.view.width - 48
                    implicitHeight: entryColumn.implicitHeight + 32
                    radius: 12
                    color: Qt.rgba(0.56, 0.56, 0.58, 0.05)
                    Column {
                        id: entryColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12
                        RowLayout {
                            width: parent.width
                            Text { text: entry.modelData.version; textFormat: Text.PlainText
                                   font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.black }
                            Item { Layout.fillWidth: true }
                            Text { text: entry.modelData.dateText; font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.black; opacity: 0.6 }
                        }
                        Text {
                            visible: entry.modelData.releaseNotes.length > 0
                            width: parent.width
                            text: entry.modelData.releaseNotes
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily; font.pixelSize: 12; color: "black"
                        }
                    }
                }
                ColumnLayout {
                    objectName: "emptyState"
                    visible: root.model.entries.length === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 40
                    spacing: 12
                    Icon { Layout.alignment: Qt.AlignHCenter; name: "doc.text"; size: 48; color: Theme.systemGray }
                    Text { text: "No changelog entries available"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.systemGray }
                }
            }
        }
        SimpleScaleButton {
            objectName: "closeButton"
            anchors.top: parent.top; anchors.right: parent.right; anchors.topMargin: 16; anchors.rightMargin: 16
            contentItem: Icon { name: "xmark.circle.fill"; size: 20; color: Theme.systemGray }
            onClicked: root.model.closeChangelog()
        }
    }
}
