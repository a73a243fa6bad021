import QtQuick
import Tarrow.OnboardingPractice
import Qt5Compat.GraphicalEffects
import Tarrow.Components

// The tutorial panel's content: a dimmed backdrop (a click closes) and the popover hanging 38 points
// below the top centre, which grows from 80 x 80 to 350 x 160 at 0.3 s and shows its page at 0.7 s.
// Without a compositing manager the backdrop would paint the screen black: only the popover is drawn.
Item {
    id: root
    required property NotchTutorialPanel panel

    property int currentStepIndex: 0
    property bool isExpanded: false
    property bool showContent: false
    readonly property bool dims: root.panel.compositing
    readonly property bool isLastStep: root.panel.stepCount === root.currentStepIndex + 1

    Binding {
        target: root.panel
        property: "maskRects"
        value: root.dims ? [Qt.rect(0, 0, root.width, root.height)]
                         : [Qt.rect(popover.x, popover.y, popover.width, popover.height)]
    }
    Binding {
        target: root.panel
        property: "shapes"
        value: [popover]
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        visible: root.dims
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea {
            anchors.fill: parent
            onClicked: root.panel.close()
        }
    }

    PopoverShape {
        id: popover
        objectName: "popover"
        x: Math.round((root.width - width) / 2)
        y: 38
        width: root.isExpanded ? 350 : 80
        height: root.isExpanded ? 160 : 80
        cornerRadius: 12
        arrowWidth: 16
        arrowHeight: 8
        fillColor: "black"
        strokeColor: Qt.rgba(0xEC / 255, 0xEB / 255, 0xF1 / 255, 0.2)
        lineWidth: 1
        Behavior on width { NumberAnimation { duration: 600; easing.type: Easing.OutBack; easing.overshoot: 0.9 } }
        Behavior on height { NumberAnimation { duration: 600; easing.type: Easing.OutBack; easing.overshoot: 0.9 } }

        layer.enabled: root.dims
        layer.effect: DropShadow {
            color: Qt.rgba(1, 1, 1, 0.2)
            radius: 30
            samples: 61
            horizontalOffset: 0
            verticalOffset: 20
            transparentBorder: true
        }

        // Clicks on the popover stay on it.
        MouseArea { anchors.fill: parent }

        Item {
            objectName: "content"
            anchors.fill: parent
            anchors.topMargin: popover.arrowHeight
            visible: root.showContent

            Loader {
                id: page
                objectName: "page"
                x: 16
                y: 24
                width: parent.width - 32
                sourceComponent: root.currentStepIndex === 0 ? firstPage
                               : root.currentStepIndex === 1 ? fourthPage : null
            }

            SimpleScaleButton {
                id: nextButton
                objectName: "nextButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                // In the bottom corner; on the app page, on the line of the app icons.
                y: page.item && page.item.appIconCentre !== undefined
                   ? page.y + page.item.appIconCentre - height / 2 : parent.height - 16 - height
                pressedScale: 0.97
                focusPolicy: Qt.NoFocus
                text: root.isLastStep ? "Done" : "Next \u2192"
                contentItem: Text {
                    text: parent.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: "white"
                }
                onClicked: {
                    if (root.currentStepIndex < root.panel.stepCount - 1) root.currentStepIndex += 1
                    else root.panel.close()
                }
            }
        }
    }

    Component {
        id: firstPage
        FirstStepContent { hotkeyText: root.panel.hotkeyText }
    }
    Component {
        id: fourthPage
        FourthStepContent {
            title: root.panel.taskTitle
            apps: root.panel.taskApps
            buttonClearance: nextButton.width + 12
            onOpenApp: index => root.panel.openApp(index)
        }
    }

    ClockTimer {
        interval: 300
        running: true
        onTriggered: {
            root.isExpanded = true
            contentTimer.start()
        }
    }
    ClockTimer {
        id: contentTimer
        interval: 400
        onTriggered: root.showContent = true
    }
}
