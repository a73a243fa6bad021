import QtQuick
import Qt5Compat.GraphicalEffects

// Holds one view: sharp and opaque, or (isIdentity) blurred by intensity and invisible. Switching
// isIdentity animates between the two, which makes the blur transition of the notch content.
Item {
    id: root

    property bool isIdentity: false
    property real intensity: 5
    property Item item: null

    property real blurRadius: isIdentity ? intensity : 0
    Behavior on blurRadius { NotchNumberAnimation {} }

    // The item's own size, explicit or implicit: a view that sets its height keeps it.
    implicitWidth: item ? item.width : 0
    implicitHeight: item ? item.height : 0
    opacity: isIdentity ? 0 : 1
    Behavior on opacity { NotchNumberAnimation {} }

    onItemChanged: {
        if (item) {
            item.parent = holder
            item.anchors.centerIn = holder
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: root.blurRadius > 0.05
        layer.effect: FastBlur {
            radius: root.blurRadius * 2
            transparentBorder: true
        }
    }
}
