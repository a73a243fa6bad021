pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tarrow.Components
import Tarrow.Onboarding

// Position 0: the greeting over a full-window picture; title, subtitle and Next fade in and
// rise into place 0.2, 0.4 and 0.6 s after the screen appears.
Item {
    id: root
    required property OnboardingVisualCoordinator coordinator

    property real titleOpacity: 0
    property real subtitleOpacity: 0
    property real buttonOpacity: 0
    property real titleOffset: 25
    property real subtitleOffset: 20
    property real buttonOffset: 15

    // The background picture: our own soft composition of mail-like cards.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#F3F0FF" }
            GradientStop { position: 1.0; color: "#FFFFFF" }
        }
        Repeater {
            model: [[0.06, 0.18, 0.22], [0.74, 0.12, 0.2], [0.1, 0.66, 0.18], [0.76, 0.62, 0.19]]
            Rectangle {
                required property var modelData
                x: parent.width * modelData[0]
                y: parent.height * modelData[1]
                width: parent.width * modelData[2]
                height: width * 0.62
                radius: 14
                color: "white"
                opacity: 0.8
                border.width: 1
                border.color: Theme.divider
                Column {
                    x: 14; y: 16
                    spacing: 9
                    Repeater {
                        model: [0.7, 0.9, 0.55]
                        Rectangle {
                            required property real modelData
                            width: (parent.parent.width - 28) * modelData
                            height: 7
                            radius: 3.5
                            color: "#ECEBF1"
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        TarrowLogo {
            logoHeight: 32
            Layout.alignment: Qt.AlignHCenter
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: 32
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 36
                ColumnLayout {
                    spacing: 12
                    Layout.alignment: Qt.AlignHCenter
                    Text {
                        objectName: "welcomeTitle"
                        Layout.alignment: Qt.AlignHCenter
                        text: OnboardingText.styled("Let's personalize Tarrow for you.\nIt only takes _2 minutes_.")
                        textFormat: Text.StyledText
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 32
                        font.weight: Font.Medium
                        color: Theme.black
                        opacity: root.titleOpacity
                        transform: Translate { y: root.titleOffset }
                    }
                    Text {
                        objectName: "welcomeSubtitle"
                        Layout.alignment: Qt.AlignHCenter
                        text: "We'll help you use Tarrow based on your needs."
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Theme.black
                        opacity: 0.9 * root.subtitleOpacity
                        transform: Translate { y: root.subtitleOffset }
                    }
                }
                ScaleButton {
                    objectName: "nextButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: false
                    Layout.preferredWidth: 144
                    fixedHeight: 36
                    text: "Next"
                    textColor: "white"
                    backgroundColor: Theme.primary
                    opacity: root.buttonOpacity
                    transform: Translate { y: root.buttonOffset }
                    onClicked: root.coordinator.nextStep()
                }
            }
        }
    }

    // Three independent ease-out entrances of 0.5 s.
    component Entrance: SequentialAnimation {
        id: entrance
        property Item host
        property real delay
        property string opacityProperty
        property string offsetProperty
        PauseAnimation { duration: entrance.delay }
        ParallelAnimation {
            NumberAnimation { target: entrance.host; property: entrance.opacityProperty; to: 1; duration: 500; easing.type: Easing.OutQuad }
            NumberAnimation { target: entrance.host; property: entrance.offsetProperty; to: 0; duration: 500; easing.type: Easing.OutQuad }
        }
    }
    Entrance { id: titleIn; host: root; delay: 200; opacityProperty: "titleOpacity"; offsetProperty: "titleOffset" }
    Entrance { id: subtitleIn; host: root; delay: 400; opacityProperty: "subtitleOpacity"; offsetProperty: "subtitleOffset" }
    Entrance { id: buttonIn; host: root; delay: 600; opacityProperty: "buttonOpacity"; offsetProperty: "buttonOffset" }

    Component.onCompleted: {
        titleIn.start()
        subtitleIn.start()
        buttonIn.start()
    }
}
