pragma ComponentBehavior: Bound
import QtQuick
import Tarrow.Components
import Tarrow.Onboarding

// The artwork of the right column: a soft panel with a sketched window whose contents hint at
// the step (`kind`: "UseCaseSurveyView", "ProductHunt", "DataControlView", "PermissionsView",
// "MicrophoneView", "DictationShortcutView", "FirstDictationView").
Item {
    id: root
    property string kind

    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: 16
        clip: true
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#EEEAFE" }
            GradientStop { position: 1.0; color: "#F8F7FD" }
        }

        // Decorative rings.
        Repeater {
            model: 3
            Rectangle {
                required property int index
                width: 140 + index * 90
                height: width
                radius: width / 2
                x: parent.width - width * 0.55
                y: -width * 0.35
                color: "transparent"
                border.width: 1
                border.color: Theme.withOpacity(Theme.primary, 0.12)
            }
        }

        // The sketched window.
        Rectangle {
            id: card
            width: parent.width * 0.74
            height: parent.height * 0.52
            anchors.centerIn: parent
            radius: 14
            color: "white"
            border.width: 1
            border.color: Theme.divider

            Row {
                x: 14; y: 12
                spacing: 6
                Repeater {
                    model: ["#FF6159", "#FFBD2E", "#28C941"]
                    Rectangle {
                        required property string modelData
                        width: 9; height: 9; radius: 4.5
                        color: modelData
                    }
                }
            }

            Column {
                x: 20; y: 40
                width: card.width - 40
                spacing: 12
                Repeater {
                    model: root.kind === "DataControlView" ? 2 : root.kind === "PermissionsView" ? 2 : 4
                    Rectangle {
                        required property int index
                        width: (root.kind === "PermissionsView" || root.kind === "DataControlView")
                               ? card.width - 40 : (card.width - 40) * [0.9, 0.7, 0.8, 0.5][index]
                        height: (root.kind === "PermissionsView" || root.kind === "DataControlView") ? 38 : 10
                        radius: height > 10 ? 8 : 5
                        color: height > 10 ? (index === 0 ? Theme.withOpacity(Theme.primary, 0.08) : "#F4F3F8")
                                           : "#ECEBF1"
                        border.width: height > 10 ? 1 : 0
                        border.color: index === 0 ? Theme.withOpacity(Theme.primary, 0.3) : Theme.divider
                        Rectangle {
                            visible: parent.height > 10
                            width: 14; height: 14; radius: 7
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            color: parent.index === 0 ? Theme.green : "transparent"
                            border.width: 1
                            border.color: parent.index === 0 ? Theme.green : Theme.systemGray
                        }
                    }
                }
            }
        }

        // The accent badge below the window.
        Rectangle {
            id: badge
            width: root.kind === "DictationShortcutView" ? Math.max(88, keyCap.implicitWidth + 36) : 64
            height: 64
            radius: root.kind === "DictationShortcutView" ? 14 : 32
            anchors.horizontalCenter: card.horizontalCenter
            anchors.verticalCenter: card.bottom
            color: root.kind === "DictationShortcutView" ? Theme.lightPurple : Theme.primary
            border.width: 3
            border.color: "white"

            Text {
                id: keyCap
                objectName: "keyCap"
                anchors.centerIn: parent
                visible: root.kind === "DictationShortcutView"
                text: OnboardingText.fnKey
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.Medium
                color: Theme.primary
            }
            Row {
                anchors.centerIn: parent
                visible: root.kind !== "DictationShortcutView"
                spacing: 3
                Repeater {
                    model: root.kind === "MicrophoneView" || root.kind === "FirstDictationView"
                           ? [10, 18, 26, 16, 8] : [14, 14, 14]
                    Rectangle {
                        required property int modelData
                        width: 4
                        height: modelData
                        radius: 2
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
