import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects

// The main filled button: stretches to the width it is offered, shrinks slightly while pressed,
// with an optional border, glossy top highlight, loading spinner and disabled look.
T.AbstractButton {
    id: root

    property color textColor: "white"
    property color backgroundColor: Theme.primary
    property bool isLoading: false
    property bool isDisabled: false
    property var borderColor: undefined      // absent: no border
    property real borderWidth: 1
    property real fixedHeight: 32
    property real cornerRadius: 8
    property bool showGradient: false
    property real buttonPadding: 16
    // Set to replace the default text label.
    property Component label: null

    readonly property bool isHovering: hovered && !isDisabled
    readonly property bool hasBorder: borderColor !== undefined && borderColor !== null

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.Medium
    leftPadding: buttonPadding
    rightPadding: buttonPadding
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: fixedHeight
    Layout.fillWidth: true
    Layout.preferredHeight: fixedHeight

    scale: pressed && !isDisabled ? 0.96 : 1.0
    opacity: isLoading ? 0.8 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }

    contentItem: Item {
        implicitWidth: root.isLoading ? spinner.implicitWidth : (labelLoader.item ? labelLoader.item.implicitWidth : 0)
        implicitHeight: root.fixedHeight
        Loader {
            id: labelLoader
            anchors.centerIn: parent
            visible: !root.isLoading
            sourceComponent: root.label ? root.label : defaultLabel
        }
        Spinner {
            id: spinner
            anchors.centerIn: parent
            visible: root.isLoading
            color: root.textColor
        }
    }

    Component {
        id: defaultLabel
        Text {
            text: root.text
            font: root.font
            color: root.isDisabled ? Theme.withOpacity(root.textColor, 0.6) : root.textColor
            elide: Text.ElideRight
        }
    }

    background: Item {
        implicitHeight: root.fixedHeight
        Item {
            id: fillAndGloss
            anchors.fill: parent
            layer.enabled: glossLoader.active
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: fillAndGloss.width; height: fillAndGloss.height
                    radius: root.cornerRadius
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: root.cornerRadius
                color: root.isDisabled ? Theme.withOpacity(root.backgroundColor, 0.5) : root.backgroundColor
            }
            Loader {
                id: glossLoader
                active: root.showGradient && !root.isDisabled
                width: parent.width
                height: parent.height / 2
                sourceComponent: Rectangle {
                    radius: 6
                    opacity: root.isHovering ? 1.0 : 0.8
                    // White at 0.25 at the top fading out by 15 % of the button's height.
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.25) }
                        GradientStop { position: 0.3; color: Qt.rgba(1, 1, 1, 0) }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: root.hasBorder
            radius: root.cornerRadius
            color: "transparent"
            border.width: root.borderWidth
            border.color: root.hasBorder ? (root.isDisabled ? Theme.withOpacity(root.borderColor, 0.5) : root.borderColor)
                                         : "transparent"
        }
    }

    // Space, Return and Enter press the button alike; a panel it opens gives focus back to it.
    Keys.onSpacePressed: event => { Opener.note(root, true); event.accepted = false }
    Keys.onReturnPressed: Opener.pressByKey(root)
    Keys.onEnterPressed: Opener.pressByKey(root)
    onPressed: if (Opener.control !== root) Opener.note(root, false)
    onReleased: Opener.release(root)
    onCanceled: Opener.release(root)

    FocusRing { cornerRadius: root.cornerRadius }
    PointingHandCursor {}
}
