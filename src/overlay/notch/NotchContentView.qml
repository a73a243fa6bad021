import QtQuick
import Tarrow.Notch

// The root of every notch panel: the notch or pill container for the panel's style, hover
// tracking, the shadow, and the panel's input mask kept to the visible card.
Item {
    id: root

    required property DynamicNotch notch
    required property dynamicNotchStyle style

    readonly property bool strongShadow: (notch.hoverBehavior & DynamicNotch.StrongShadowOnHover) !== 0
    readonly property bool strongHover: strongShadow && notch.isHovering
    readonly property real shadowRadius: !notch.isVisible ? 0 : strongHover ? 5 : 1
    readonly property real shadowOpacity: strongHover ? 1.0 : 0.8
    readonly property NotchContainer container: loader.item
    // The visible card in window coordinates.
    readonly property rect cardRect: container
        ? Qt.rect(loader.x + container.cardRect.x, loader.y + container.cardRect.y,
                  container.cardRect.width, container.cardRect.height)
        : Qt.rect(0, 0, 0, 0)

    anchors.fill: parent

    Loader {
        id: loader
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: root.style.isNotch ? notchComponent : notchlessComponent
    }

    Component {
        id: notchComponent
        NotchView {
            notch: root.notch
            resolvedStyle: root.style
            shadowRadius: root.shadowRadius
            shadowColor: Qt.rgba(0.5, 0.5, 0.5, root.shadowOpacity)
        }
    }
    Component {
        id: notchlessComponent
        NotchlessView {
            notch: root.notch
            resolvedStyle: root.style
            shadowRadius: root.shadowRadius
            shadowColor: Qt.rgba(0.5, 0.5, 0.5, root.shadowOpacity)
        }
    }

    Item {
        id: hoverArea
        x: root.cardRect.x
        y: root.cardRect.y
        width: root.cardRect.width
        height: root.cardRect.height
        HoverHandler {
            onHoveredChanged: root.notch.updateHoverStatus(hovered)
        }
    }

    // Only the card takes clicks (and, on X11, draws); the rest of the large panel lets clicks through
    // to the desktop. A card folded away to nothing leaves the panel transparent for input.
    // A hidden notch (folding away, or built idle by a reconfiguration) lets every click through.
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "acceptsInput"
        value: root.notch.isVisible
    }
    // Where nothing composites, the panel is cut to the silhouette's outline.
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "shapes"
        value: root.container ? [root.container.shapeItem] : []
    }
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "maskRects"
        value: root.cardRect.width > 0 && root.cardRect.height > 0
               ? [Qt.rect(root.cardRect.x - 8, root.cardRect.y, root.cardRect.width + 16, root.cardRect.height + 8)]
               : []
    }
}
