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

    // The height of the notch the message is shown in: a top panel thinner than 40 would cut off
    // the bottom of a 40-tall row, so the row (and its square icon) shrinks to fit.
    property real notchHeight: 40
    readonly property real rowHeight: Math.max(0, Math.min(40, notchHeight))
    // The title over the description needs about 34: a notch below 36 gets a point smaller type.
    readonly property bool compact: rowHeight < 36

    implicitWidth: row.implicitWidth
    implicitHeight: rowHeight

    Row {
        id: row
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
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                objectName: "infoTitle"
                text: root.info.title
                textFormat: Text.PlainText
                color: root.titleColor
                font.pixelSize: root.compact ? 12 : 13
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "infoDescription"
                visible: root.info.description.length > 0
                text: root.info.description
                textFormat: Text.PlainText
                color: root.descriptionColor
                font.pixelSize: root.compact ? 10 : 11
            }
        }
    }
}
