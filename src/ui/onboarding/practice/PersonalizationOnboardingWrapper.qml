pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Tarrow.OnboardingPractice
import QtQuick.Layouts
import Tarrow.Components

// Invites a user without writing styles to pick them: a greeting that rises into place, then the
// style picker (4 steps counted) in the same rounded card; the picker's end finishes the intro.
Item {
    id: root
    required property PersonalizationIntro intro
    // The style picker (its view model already set); it is given totalSteps 4 and its `ended`
    // signal finishes the intro.
    property Component picker

    property bool showingIntro: true
    property real titleOpacity: 0
    property real subtitleOpacity: 0
    property real buttonOpacity: 0
    property real titleOffset: 25
    property real subtitleOffset: 20
    property real buttonOffset: 15

    // The greeting is 600 x 400; the picker has no size of its own and takes the window's, less a
    // margin, so the alert host shows it as a card over the dimmed window.
    readonly property real pickerMargin: 24
    implicitWidth: showingIntro ? 600 : Math.max(600, Window.width - 2 * pickerMargin)
    implicitHeight: showingIntro ? 400 : Math.max(400, Window.height - 2 * pickerMargin)

    ClockTimer { interval: 200; running: true; onTriggered: { root.titleOpacity = 1; root.titleOffset = 0 } }
    ClockTimer { interval: 400; running: true; onTriggered: { root.subtitleOpacity = 1; root.subtitleOffset = 0 } }
    ClockTimer { interval: 600; running: true; onTriggered: { root.buttonOpacity = 1; root.buttonOffset = 0 } }

    Rectangle {
        objectName: "greeting"
        anchors.fill: parent
        visible: opacity > 0
        opacity: root.showingIntro ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        radius: 16
        color: "white"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 32
            spacing: 24

            OnboardingIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 115
                Layout.preferredHeight: 32
                name: "TarrowLogo"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.bottomMargin: 32
                spacing: 36

                Item { Layout.fillHeight: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: "You haven't personalized Tarrow yet.<br>Let's set it up for <i>your</i> workflow."
                        textFormat: Text.StyledText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 28
                        font.weight: Font.Medium
                        color: Theme.black
                        opacity: root.titleOpacity
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                        transform: Translate { y: root.titleOffset; Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } } }
                    }
                    Text {
                        objectName: "subtitle"
                        Layout.fillWidth: true
                        text: "This will help us tailor Tarrow to work best with your favorite apps."
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Theme.grey
                        opacity: root.subtitleOpacity * 0.9
                        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                        transform: Translate { y: root.subtitleOffset; Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } } }
                    }
                }
                ScaleButton {
                    objectName: "getStartedButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: false
                    Layout.preferredWidth: 144
                    fixedHeight: 36
                    text: "Get Started"
                    enabled: root.showingIntro
                    opacity: root.buttonOpacity
                    Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } }
                    transform: Translate { y: root.buttonOffset; Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.OutQuad } } }
                    onClicked: root.showingIntro = false
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    Rectangle {
        objectName: "pickerCard"
        anchors.fill: parent
        visible: !root.showingIntro
        opacity: root.showingIntro ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        radius: 16
        color: "white"
        clip: true

        Loader {
            id: pickerLoader
            objectName: "picker"
            // A picker page taller than the card (the e-mail cards) is laid out at its own height
            // and scaled to fit, so its bar stays on the card.
            readonly property real fit: item && item.implicitHeight > parent.height
                                        ? parent.height / item.implicitHeight : 1
            width: parent.width / fit
            height: parent.height / fit
            scale: fit
            transformOrigin: Item.TopLeft
            active: !root.showingIntro
            sourceComponent: root.picker
            onLoaded: {
                if (item.totalSteps !== undefined) item.totalSteps = 4
            }
        }
        Connections {
            target: pickerLoader.item
            ignoreUnknownSignals: true
            function onEnded() { root.intro.finish() }
        }
    }
}
