pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// The last onboarding page: congratulations, the shortcut reminder, six example uses fading in
// one after another, and "Start Now!", which only completes onboarding.
Item {
    id: root
    required property OnboardingPreferences onboarding
    // The display text of the stored dictation shortcut.
    required property string hotkeyText

    property real titleOpacity: 0
    property real subtitleOpacity: 0
    property list<bool> cardsAppeared: [false, false, false, false, false, false]
    property real buttonOpacity: 0

    readonly property var cards: [
        { icon: "openai", shift: 0, title: "Speak prompts directly into ChatGPT, Cursor, or Windsurf" },
        { icon: "outline", shift: 8, title: "Dictate full emails in apps like Gmail or Outlook" },
        { icon: "notion", shift: 0, title: "Capture ideas and notes in apps like Notion or Notes" },
        { icon: "imessage", shift: 6, title: "Send quick messages on LinkedIn or iMessages" },
        { icon: "replit", shift: 0, title: "Use voice to describe or dictate code in editors like Cursor or Replit" },
        { icon: "substack", shift: 0, title: "Draft articles, blog posts, or essays in Word or Substack" }
    ]


    function showCard(i) {
        const flags = cardsAppeared.slice()
        flags[i] = true
        cardsAppeared = flags
    }

    // The entrance: every delay counts from the moment the page appears.
    Component.onCompleted: root.titleOpacity = 1
    ClockTimer { interval: 200; running: true; onTriggered: root.subtitleOpacity = 1 }
    Repeater {
        model: 6
        delegate: Item {
            id: cardTimer
            required property int index
            ClockTimer { interval: 500 + cardTimer.index * 80; running: true; onTriggered: root.showCard(cardTimer.index) }
        }
    }
    ClockTimer { interval: 1000; running: true; onTriggered: root.buttonOpacity = 1 }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24
            spacing: 40

            OnboardingIcon {
                Layout.preferredWidth: 115
                Layout.preferredHeight: 32
                name: "TarrowLogo"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                spacing: 24

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Text {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: qsTr("Congrats! You can use Tarrow <i>anywhere</i> on your computer")
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 32
                        font.weight: Font.Medium
                        color: Theme.black
                        opacity: root.titleOpacity
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InQuad } }
                    }
                    Text {
                        objectName: "subtitle"
                        Layout.fillWidth: true
                        text: qsTr("Just press and hold %1, speak, and release when done.").arg(root.hotkeyText)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.defaultFontSize
                        color: Theme.black
                        opacity: root.subtitleOpacity
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InQuad } }
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: root.cards
                        delegate: AnimatedCard {
                            required property var modelData
                            required property int index
                            objectName: "card" + index
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: modelData.icon
                            iconShift: modelData.shift
                            title: modelData.title
                            isVisible: root.cardsAppeared[index]
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    ScaleButton {
                        objectName: "startNowButton"
                        Layout.maximumWidth: 144
                        text: "Start Now!"
                        opacity: root.buttonOpacity
                        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InQuad } }
                        onClicked: root.onboarding.completeOnboarding()
                    }
                    Item { Layout.fillWidth: true }
                }

                Item { Layout.fillHeight: true }
            }
        }

        Image {
            Layout.preferredWidth: 400 - 24
            Layout.fillHeight: true
            Layout.margins: 12
            source: Qt.resolvedUrl("icons/OnboardingFinalView.svg")
            sourceSize: Qt.size(width, height)
            fillMode: Image.Stretch
            smooth: true
        }
    }
}
