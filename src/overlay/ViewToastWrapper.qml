import QtQuick
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Overlay

// Any view shown as a toast, with a close button at its top-trailing corner when dismissable.
Item {
    id: root
    required property ViewToastPanel panel
    required property Component content
    required property bool dismissable
    property real xOffset: 300
    readonly property int margin: 12

    implicitWidth: (body.item ? body.item.implicitWidth : 0) + 2 * margin
    implicitHeight: (body.item ? body.item.implicitHeight : 0) + 2 * margin

    Binding {
        target: root.Window.window
        property: "maskRects"
        when: root.Window.window !== null
        value: root.panel.isDismissing ? []
             : [Qt.rect(layered.x, layered.y - 8, layered.width + 8, layered.height + 8)]
    }

    Item {
        id: layered
        property real dismissShift: root.panel.isDismissing ? 800 : 0
        x: root.margin + root.xOffset + dismissShift
        y: root.margin
        width: body.width
        height: body.height
        Behavior on dismissShift { SpringAnimation { spring: 4; damping: 0.35 } }

        Loader {
            id: body
            sourceComponent: root.content
        }
        SimpleScaleButton {
            objectName: "closeButton"
            visible: root.dismissable
            x: layered.width - width + 8
            y: -8
            contentItem: Rectangle {
                implicitWidth: 22
                implicitHeight: 22
                radius: 11
                color: "white"
                border.width: 1
                border.color: Theme.withOpacity(Theme.systemGray, 0.2)
                Icon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 10
                    color: Theme.withOpacity(Theme.systemGray, 0.7)
                }
                layer.enabled: true
                layer.effect: DropShadow {
                    color: Qt.rgba(0, 0, 0, 0.1)
                    radius: 2
                    samples: 5
                    verticalOffset: 1
                    transparentBorder: true
                }
            }
            onClicked: root.panel.dismissFromButton()
        }
    }

    Behavior on xOffset { SpringAnimation { spring: 4; damping: 0.35 } }
    Component.onCompleted: xOffset = 0
}
