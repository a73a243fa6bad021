pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Dashboard

// The home page: hotkey reminder, three statistics, the history, and the Learning Center.
Item {
    id: root
    required property DashboardModels models
    readonly property HomeViewModel model: models.createHomeViewModel()
    property bool animationStarted: false

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 16
            spacing: 24

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24; Layout.rightMargin: 24
                spacing: 16
                RowLayout {
                    spacing: 8
                    Text { text: "Hold"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
                    Rectangle {
                        implicitWidth: hotkey.implicitWidth + 16; implicitHeight: hotkey.implicitHeight + 8
                        radius: 4; color: Theme.lightGrey
                        Text { id: hotkey; anchors.centerIn: parent; text: root.model.hotkeyText
                               font.family: Theme.fontFamily; font.pixelSize: 14; color: Theme.black }
                    }
                    Text { text: "to dictate anywhere!"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8; Layout.bottomMargin: 8
                    spacing: 24
                    StatCardView { objectName: "dictatedWords"; Layout.preferredWidth: 140; title: "Dictated Words"; icon: "bookmark"
                                   numberText: root.model.wordsSpokenText }
                    VerticalDivider { Layout.fillHeight: false; Layout.preferredHeight: 55 }
                    StatCardView { objectName: "savedMinutes"; Layout.preferredWidth: 120; title: "Saved Minutes"; icon: "clock"
                                   numberText: root.model.savedMinutesText }
                    VerticalDivider { Layout.fillHeight: false; Layout.preferredHeight: 55 }
                    StatCardView { objectName: "dictatedWpm"; Layout.fillWidth: true; title: "Dictated WPM"; icon: "hourglass"
                                   numberText: root.model.wordsPerMinuteText }
                }
            }
            HorizontalDivider { Layout.fillWidth: true }

            TranscriptsView {
                objectName: "transcriptsView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 24; Layout.rightMargin: 24
                model: root.models.createTranscriptsViewModel()
                models: root.models
            }
        }

        VerticalDivider { Layout.fillHeight: true }

        ColumnLayout {
            objectName: "learningCenter"
            Layout.preferredWidth: 200
            Layout.maximumWidth: 200
            Layout.fillHeight: true
            Layout.leftMargin: 8; Layout.rightMargin: 12; Layout.topMargin: 24
            spacing: 16
            Component.onCompleted: root.animationStarted = true

            Text { text: "Learning Center"; font.family: Theme.fontFamily; font.pixelSize: 16; font.weight: Font.Medium; color: Theme.black }

            ColumnLayout {
                visible: root.model.videoArea === "video"
                Layout.fillWidth: true
                spacing: 16
                opacity: root.animationStarted ? 1 : 0
                Layout.topMargin: root.animationStarted ? 0 : 10
                Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.OutBack } }
                VideoCard {
                    objectName: "videoCard"
                    Layout.fillWidth: true
                    title: root.model.currentVideo.title ?? ""
                    isCompleted: root.model.currentVideo.isCompleted ?? false
                    onTapped: root.model.openCurrentVideo()
                }
                ScaleButton {
                    objectName: "watchNext"
                    visible: !(root.model.currentVideo.isCompleted ?? true)
                    text: "Watch Next →"
                    textColor: Theme.primary
                    backgroundColor: Qt.rgba(0xC8 / 255, 0xBF / 255, 0xFA / 255, 0.36)
                    fixedHeight: 32
                    onClicked: root.model.markVideoCompleted()
                }
            }
            ColumnLayout {
                objectName: "allCompleted"
                visible: root.model.videoArea === "completed"
                Layout.fillWidth: true
                spacing: 12
                Icon { Layout.alignment: Qt.AlignHCenter; name: "checkmark.circle.fill"; size: 24; color: Theme.green }
                Text { Layout.alignment: Qt.AlignHCenter; text: "All videos completed!"
                       font.family: Theme.fontFamily; font.pixelSize: 14; color: Theme.black; opacity: 0.6 }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
