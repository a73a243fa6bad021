import QtQuick
import Tarrow.Notch

// A notch message: the icon, then the title over the description, in a row 40 tall (less in a
// thinner notch).
Item {
    id: root

    property DynamicNotchInfo info: null
    property dynamicNotchStyle notchStyle

    // The notch and the pill are always black, so the label colours are those of a dark
    // appearance whatever the desktop's theme: white, the description dimmed.
    readonly property color titleColor: info.hasTextColor ? info.textColor : "white"
    readonly property color descriptionColor: info.hasTextColor
        ? Qt.rgba(info.textColor.r, info.textColor.g, info.textColor.b, info.textColor.a * 0.5)
        : Qt.rgba(1, 1, 1, notchStyle.isNotch ? 0.5 : 0.55)

    // The height of the notch the message is shown in: the row (and its square icon) shrinks to
    // fit it, keeping `inset` clear above and below so neither the ring nor a descender meets the
    // notch's bottom edge.
    property real notchHeight: 40
    readonly property real inset: 3
    readonly property real rowHeight: Math.max(0, Math.min(40, notchHeight - 2 * inset))
    // The title over the description takes about 34 at 13/11; a lower row gets smaller type.
    readonly property int titleSize: rowHeight >= 34 ? 13 : rowHeight >= 30 ? 12 : 11
    readonly property int descriptionSize: titleSize - 2

    implicitWidth: row.implicitWidth
    implicitHeight: rowHeight + 2 * inset

    Row {
        id: row
        objectName: "infoRow"
        y: root.inset
        height: root.rowHeight
        spacing: 10

        InfoIconView {
            objectName: "infoIcon"
            visible: root.info.hasIcon
            width: visible ? root.rowHeight : 0
            height: root.rowHeight
            icon: root.info.icon
            notchStyle: root.notchStyle
        }

        Column {
            objectName: "infoText"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                objectName: "infoTitle"
                text: root.info.title
                textFormat: Text.PlainText
                color: root.titleColor
                font.pixelSize: root.titleSize
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "infoDescription"
                visible: root.info.description.length > 0
                text: root.info.description
                textFormat: Text.PlainText
                color: root.descriptionColor
                font.pixelSize: root.descriptionSize
            }
        }
    }
}
