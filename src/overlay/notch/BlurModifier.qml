import QtQuick
import Qt5Compat.GraphicalEffects

// Holds one view: sharp and opaque, or (isIdentity) blurred by intensity and invisible. Switching
// isIdentity animates between the two, which makes the blur transition of the notch content.
Item {
    id: root

    property bool isIdentity: false
    property real intensity: 5
    property bool animated: true
    default property alias data: holder.data
    readonly property Item item: holder.children.length > 0 ? holder.children[0] : null

    property real blurRadius: isIdentity ? intensity : 0
    Behavior on blurRadius { enabled: root.animated; NotchNumberAnimation {} }

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.implicitHeight : 0
    opacity: isIdentity ? 0 : 1
    Behavior on opacity { enabled: root.animated; NotchNumberAnimation {} }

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
