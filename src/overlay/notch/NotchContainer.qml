import QtQuick
import Tarrow.Notch
import Qt5Compat.GraphicalEffects

// What the notch and pill containers share: the hosted content with its margins, a black shape
// hanging from the top edge that only lets the content show inside it, and the animation between
// the hidden and the visible state. The concrete containers give the per-state values.
Item {
    id: root

    required property DynamicNotch notch
    // The style of the panel, handed to the hosted content.
    property dynamicNotchStyle resolvedStyle
    property real shadowRadius: 0
    property color shadowColor: Qt.rgba(0.5, 0.5, 0.5, 0.8)

    readonly property bool shown: notch.isVisible
    readonly property bool notchStyled: notch.style.isNotch
    readonly property real styleTop: notch.style.topCornerRadius
    readonly property real styleBottom: notch.style.bottomCornerRadius

    // Per-state targets.
    property bool pill: false
    property real maskTopRadius: 0
    property real maskBottomRadius: 0
    property real maskHeightFactor: 1
    property real maskWidthFactor: 1
    property real margin: 0            // below and beside the content
    property real horizontalPadding: 0 // negative values pull the margins in
    property real minimumWidth: 0
    property real maskWidth: 0
    readonly property real contentBlur: shown ? 0 : 10
    readonly property real contentScale: shown ? 1 : 0.8
    readonly property real contentOpacity: shown ? 1 : 0
    // How the content's blur, scale and opacity follow a visibility change.
    property int contentDuration: NotchAnimation.duration
    property int contentEasing: Easing.BezierSpline
    property int contentDelay: 0

    // The measured width of the content with its margins and padding; reported on every change.
    property real currentWidth: 0
    readonly property real elementWidth: Math.max(switcher.implicitWidth + 2 * margin + 2 * horizontalPadding,
                                                  minimumWidth)
    signal widthReported(real width)
    onElementWidthChanged: widthReported(elementWidth)
    Component.onCompleted: widthReported(elementWidth)

    readonly property real notchHeight: notch.notchSize.height
    // The visible card in this item's coordinates.
    readonly property rect cardRect: Qt.rect(card.x, card.y, card.width, card.height)
    readonly property Item hostedItem: switcher.current ? switcher.current.item : null
    // The black silhouette, whose outline is all the panel draws.
    readonly property Item shapeItem: shape

    implicitWidth: Math.max(elementWidth, maskWidth, 1)
    implicitHeight: Math.max(switcher.implicitHeight + margin, notchHeight)

    property real animatedWidth: maskWidth
    property real animatedTop: maskTopRadius
    property real animatedBottom: maskBottomRadius
    property real animatedHeightFactor: maskHeightFactor
    property real animatedBlur: contentBlur
    property real animatedScale: contentScale
    property real animatedOpacity: contentOpacity
    Behavior on animatedWidth { NotchNumberAnimation {} }
    Behavior on animatedTop { NotchNumberAnimation {} }
    Behavior on animatedBottom { NotchNumberAnimation {} }
    Behavior on animatedHeightFactor { NotchNumberAnimation {} }
    Behavior on animatedBlur { ContentAnimation { delay: root.appliedDelay; duration: root.contentDuration; easingType: root.contentEasing } }
    Behavior on animatedScale { ContentAnimation { delay: root.appliedDelay; duration: root.contentDuration; easingType: root.contentEasing } }
    Behavior on animatedOpacity { ContentAnimation { delay: root.appliedDelay; duration: root.contentDuration; easingType: root.contentEasing } }
    readonly property int appliedDelay: shown ? contentDelay : 0

    NotchShape {
        id: shape
        readonly property real margin: 8
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(root.animatedWidth, 0) + 2 * margin
        height: root.notchHeight + margin
        shadowMargin: margin
        horizontalInset: 0.5
        pill: root.pill
        topCornerRadius: root.animatedTop
        bottomCornerRadius: root.animatedBottom
        heightFactor: root.animatedHeightFactor
        widthFactor: root.maskWidthFactor
        shadowRadius: root.shadowRadius
        shadowColor: root.shadowColor
    }

    // The part of the shape's frame that shows content; content below the notch height is cut off.
    Item {
        id: card
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(root.animatedWidth - 1, 0)
        height: root.notchHeight * (root.pill ? Math.max(root.animatedHeightFactor, 0) : 1)
        clip: true

        ContentSwitcher {
            id: switcher
            x: (card.width - width) / 2
            y: 0
            notch: root.notch
            notchStyle: root.resolvedStyle
            scale: root.animatedScale
            opacity: root.animatedOpacity
            layer.enabled: root.animatedBlur > 0.05
            layer.effect: FastBlur {
                radius: root.animatedBlur * 2
                transparentBorder: true
            }
        }
    }
}
