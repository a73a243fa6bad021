import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding
import Tarrow.Settings

// Not "Bound": some of its components are instantiated outside this file.
// The three style pages (work messages, e-mail, casual messages): logos, a two-line question, the
// category's cards; the bar is disabled until a card is chosen. `ended` after the last Next.
Item {
    id: root
    required property NewPersonalizationOnboardingViewModel viewModel
    // The style cards' view of the personalization store.
    required property PersonalizationStore store
    property int totalSteps: 4
    signal ended()

    readonly property var pages: [
        { line: "_work messages?_", text: "Tarrow personalizes and learns your voice for messaging coworkers.",
          logos: [["Slack", 40], ["Teams", 42]] },
        { line: "_emails_", text: "Tarrow personalizes and learns your voice for writing emails.",
          logos: [["Gmail", 40], ["Outlook", 38], ["Superhuman", 36]] },
        { line: "_casual messages?_", text: "Tarrow personalizes and learns your voice for messaging friends.",
          logos: [["Messages", 40], ["Messenger", 32], ["WhatsApp", 42]] }
    ]
    readonly property var page: pages[viewModel.progressNumber - 1]

    Connections {
        target: root.viewModel
        function onEnded() { root.ended() }
        function onCurrentStepChanged() { root.viewModel.updateSelectedChoice() }
    }

    // What the pages need; a host with less room scales the picker down.
    implicitHeight: pickerColumn.implicitHeight

    // Tighter than the settings page: the e-mail cards are tall and the window is 651 high.
    ColumnLayout {
        id: pickerColumn
        anchors.fill: parent
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A page a little taller than the room (the e-mail cards) runs into the space above the
            // bar instead of pushing the bar down: the bar keeps its place on every page.
            Layout.minimumHeight: 0
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            spacing: 16

            // Logo, centred progress, and a spacer balancing the logo.
            RowLayout {
                Layout.fillWidth: true
                TarrowLogo { logoHeight: 32; Layout.preferredWidth: 115 }
                Item { Layout.fillWidth: true }
                ProgressRow {
                    Layout.preferredWidth: 420
                    Layout.maximumWidth: 420
                    current: root.viewModel.progressNumber
                    total: root.totalSteps
                }
                Item { Layout.fillWidth: true }
                Item { Layout.preferredWidth: 115 }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 20
                ColumnLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 12
                    Row {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: -8
                        Repeater {
                            model: root.page.logos
                            AppLogo {
                                required property var modelData
                                name: modelData[0]
                                logoSize: modelData[1]
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                        spacing: 12
                        ColumnLayout {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 4
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                text: "How do you write"
                                font.family: Theme.fontFamily
                                font.pixelSize: 32
                                font.weight: Font.Medium
                                color: Theme.black
                            }
                            Text {
                                objectName: "pickerSecondLine"
                                Layout.alignment: Qt.AlignHCenter
                                text: OnboardingText.styled(root.page.line)
                                textFormat: Text.StyledText
                                font.family: Theme.fontFamily
                                font.pixelSize: 32
                                font.weight: Font.Medium
                                color: Theme.primary
                            }
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: root.page.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.withOpacity(Theme.black, 0.9)
                        }
                    }
                }
                Loader {
                    id: cards
                    objectName: "styleCards"
                    Layout.alignment: Qt.AlignHCenter
                    // The cards fill the width they are given: at most 740.
                    Layout.preferredWidth: Math.min(740, root.width - 120)
                    Layout.preferredHeight: cards.item ? cards.item.implicitHeight : 0
                    Layout.maximumWidth: 740
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    sourceComponent: [workCards, emailCards, casualCards][root.viewModel.progressNumber - 1]
                }
            }
            Item { Layout.fillHeight: true }
        }

        RowLayout {
            objectName: "pickerBar"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 24
            spacing: 16
            enabled: root.viewModel.selectedChoice
            opacity: enabled ? 1.0 : 0.5

            BackButton {
                visible: root.viewModel.progressNumber > 1
                Layout.preferredWidth: 144
                onClicked: root.viewModel.moveToPreviousStep()
            }
            ScaleButton {
                objectName: "nextButton"
                text: "Next"
                font.pixelSize: 14
                textColor: "white"
                backgroundColor: Theme.primary
                Layout.fillWidth: false
                Layout.preferredWidth: 120
                onClicked: root.viewModel.handleContinue()
            }
        }
    }

    Component {
        id: workCards
        NewWorkMessagesContentView {
            preferences: root.store
            showHeader: false
            onSelect: root.viewModel.cardSelected()
        }
    }
    Component {
        id: emailCards
        NewEmailContentView {
            preferences: root.store
            showHeader: false
            onSelect: root.viewModel.cardSelected()
        }
    }
    Component {
        id: casualCards
        NewCasualContentView {
            preferences: root.store
            showHeader: false
            onSelect: root.viewModel.cardSelected()
        }
    }

    // A round badge standing in for an application's logo: our own monogram, not its artwork.
    component AppLogo: Rectangle {
        id: logo
        property string name
        property real logoSize: 40
        width: 56
        height: 56
        radius: 28
        color: Theme.lightGrey
        border.width: 2
        border.color: "white"
        Rectangle {
            anchors.centerIn: parent
            width: logo.logoSize * 0.8
            height: width
            radius: width * 0.28
            color: "white"
            Text {
                anchors.centerIn: parent
                text: logo.name.charAt(0)
                font.family: Theme.fontFamily
                font.pixelSize: logo.logoSize * 0.42
                font.weight: Font.Bold
                color: Theme.primary
            }
        }
    }
}
