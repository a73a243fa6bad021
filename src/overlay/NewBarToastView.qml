import QtQuick
import Qt5Compat.GraphicalEffects
import Tarrow.Components
import Tarrow.Overlay

// One bar toast: type icon, title, description, the trailing button or app icon, a draining progress
// bar, and a close button while hovered. The card slides in from the right and out to the right.
Item {
    id: root
    required property NewBarToastViewModel viewModel
    property real xOffset: 300
    property bool isHovering: false
    readonly property int margin: 12

    implicitWidth: card.width + 2 * margin
    implicitHeight: card.height + 2 * margin

    // Only the card (and the close button while hovered) takes input; a dismissed card takes none.
    Binding {
        target: root.Window.window
        property: "maskRects"
        when: root.Window.window !== null
        value: root.viewModel.isDismissing ? []
             : root.isHovering ? [Qt.rect(layered.x - 8, layered.y - 8, card.width + 8, card.height + 8)]
             : [Qt.rect(layered.x, layered.y, card.width, card.height)]
    }

    // What is drawn, for a desktop without a compositing manager: the rounded card and, while
    // hovered, the round close button over its corner.
    Binding {
        target: root.Window.window
        property: "shapes"
        when: root.Window.window !== null
        value: root.viewModel.isDismissing ? []
             : [{ x: layered.x, y: layered.y, width: card.width, height: card.height, radius: card.radius }]
               .concat(closeButton.visible ? [{
                   x: layered.x + closeButton.x + closeButton.width * (1 - closeButton.scale) / 2,
                   y: layered.y + closeButton.y + closeButton.height * (1 - closeButton.scale) / 2,
                   width: closeButton.width * closeButton.scale,
                   height: closeButton.height * closeButton.scale,
                   radius: closeButton.width * closeButton.scale / 2 }] : [])
    }
    // Fades blend with black where nothing composites: there the close button just appears.
    readonly property bool fades: !root.Window.window || root.Window.window.compositing !== false

    Item {
        id: layered
        // Slides in from xOffset on appearance; a dismissal slides it 800 points to the right.
        property real dismissShift: root.viewModel.isDismissing ? 800 : 0
        x: root.margin + root.xOffset + dismissShift
        y: root.margin
        width: card.width
        height: card.height
        opacity: root.viewModel.isDismissing ? 0 : 1
        Behavior on dismissShift { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

        Rectangle {
            id: card
            objectName: "card"
            width: 344
            height: row.height + 24
            radius: 8
            color: Theme.divider
            border.width: 1
            border.color: Theme.withOpacity(Theme.grey, 0.5)

            // The row: the leading group (icon beside the text column, tops aligned), a flexible space,
            // the trailing element; both centred vertically. Placed by hand: a wrapping text inside
            // nested layouts measured itself at a provisional width and left the card too tall.
            Item {
                id: row
                objectName: "row"
                x: 16
                y: 12
                width: 320
                height: Math.max(44, leading.height, trailing.height)

                Item {
                    id: leading
                    y: (row.height - height) / 2
                    width: row.width - trailing.width
                    height: Math.max(typeIcon.height, textColumn.height)

                    Icon {
                        id: typeIcon
                        objectName: "typeIcon"
                        // Its middle on the middle of the title's first line.
                        y: Math.max(0, (title.firstLineHeight - height) / 2)
                        name: root.viewModel.iconName
                        color: root.viewModel.iconColor
                        size: 16
                    }
                    Column {
                        id: textColumn
                        objectName: "textColumn"
                        x: typeIcon.width + 8
                        width: leading.width - x
                        spacing: 4
                        Text {
                            id: title
                            objectName: "title"
                            property real firstLineHeight: lineCount > 0 ? height / lineCount : height
                            width: parent.width
                            text: root.viewModel.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.defaultFontSize
                            font.weight: Font.Medium
                            color: Theme.black
                        }
                        Text {
                            objectName: "description"
                            visible: root.viewModel.description.length > 0
                            width: parent.width
                            text: root.viewModel.descriptionHtml(Theme.primary)
                            textFormat: Text.RichText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.withOpacity(Theme.black, 0.7)
                            onLinkActivated: link => root.viewModel.openLink(link)
                            HoverHandler {
                                enabled: parent.hoveredLink.length > 0
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                    }
                }
                Item {
                    id: trailing
                    objectName: "trailing"
                    x: row.width - width
                    y: (row.height - height) / 2
                    width: trailingLoader.item ? trailingLoader.item.implicitWidth : 0
                    height: trailingLoader.item ? trailingLoader.item.implicitHeight : 0
                    Loader {
                        id: trailingLoader
                        sourceComponent: root.viewModel.buttonSource.toString().length > 0 ? customButton
                                       : root.viewModel.hasButton ? textButton : appIcon
                    }
                }
            }

            // The elapsed share of the time, growing from the left along the bottom edge. It lies
            // inside the border and follows the inner rounded corners, so the outline stays whole.
            Item {
                objectName: "progressBar"
                readonly property real inset: card.border.width
                x: inset
                y: card.height - inset - height
                width: (card.width - 2 * inset) * (1 - root.viewModel.progress)
                height: 3
                clip: true
                Behavior on width { NumberAnimation { duration: 50; easing.type: Easing.Linear } }
                Rectangle {
                    objectName: "progressFill"
                    y: parent.height - height
                    width: card.width - 2 * parent.inset
                    height: 2 * radius
                    radius: card.radius - parent.inset
                    color: Theme.withOpacity(Theme.black, 0.3)
                }
            }
        }

        SimpleScaleButton {
            id: closeButton
            objectName: "closeButton"
            x: -6
            y: -6
            visible: opacity > 0
            opacity: root.isHovering ? 1 : 0
            scale: root.isHovering ? (pressed ? 0.97 : 1) : 0.6
            Behavior on opacity { enabled: root.fades; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Behavior on scale { enabled: root.fades; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            contentItem: Rectangle {
                implicitWidth: 18
                implicitHeight: 18
                radius: 9
                color: "white"
                border.width: 1
                border.color: Theme.withOpacity(Theme.systemGray, 0.2)
                Icon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 10
                    color: Theme.withOpacity(Theme.systemGray, 0.8)
                }
            }
            onClicked: root.viewModel.dismissCard()
        }

        HoverHandler {
            id: hover
            onHoveredChanged: {
                root.isHovering = hovered
                root.viewModel.setPaused(hovered)
            }
        }
    }

    Behavior on xOffset { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    Component.onCompleted: xOffset = 0

    Component {
        id: appIcon
        Item {
            implicitWidth: 40
            implicitHeight: 40
            Icon {
                id: tarrowIcon
                anchors.centerIn: parent
                name: "TarrowIcon"
                size: 32
                color: "transparent"
                layer.enabled: true
                layer.effect: DropShadow {
                    color: Qt.rgba(0, 0, 0, 0.33)
                    radius: 1
                    samples: 3
                    transparentBorder: true
                }
            }
        }
    }
    Component {
        id: textButton
        SimpleScaleButton {
            objectName: "toastButton"
            contentItem: Rectangle {
                implicitWidth: buttonLabel.implicitWidth + 20
                implicitHeight: 26
                radius: 6
                color: "white"
                border.width: 1
                border.color: Theme.lightGrey
                Text {
                    id: buttonLabel
                    anchors.centerIn: parent
                    text: root.viewModel.buttonTitle
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.primary
                }
            }
            onClicked: root.viewModel.triggerButton()
        }
    }
    Component {
        id: customButton
        Loader {
            Component.onCompleted: setSource(root.viewModel.buttonSource,
                                             Object.assign({ toast: root.viewModel }, root.viewModel.buttonProperties))
        }
    }
}
