import QtQuick
import Tarrow.Notch

// Hosts the notch's content: one item made from notch.content, replaced with the blur transition
// whenever notch.contentID changes. A hosted item that declares a notchStyle property gets the
// style of the panel that shows it; one that declares notchHeight gets the height it has to fit in.
Item {
    id: root

    required property DynamicNotch notch
    property dynamicNotchStyle notchStyle
    property BlurModifier current: null

    implicitWidth: current ? current.implicitWidth : 0
    implicitHeight: current ? current.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    function rebuild(animated: bool) {
        const old = root.current
        root.current = null
        const component = root.notch.content
        if (component) {
            const slot = slotComponent.createObject(root, { isIdentity: animated })
            const item = component.createObject(slot, root.notch.contentProperties)
            if (item) {
                if ("notchStyle" in item)
                    item.notchStyle = Qt.binding(() => root.notchStyle)
                if ("notchHeight" in item)
                    item.notchHeight = Qt.binding(() => root.notch.notchSize.height)
                slot.item = item
                slot.isIdentity = false
                root.current = slot
            } else {
                console.warn("Notch content could not be created:", component.errorString())
                slot.destroy()
            }
        }
        if (old) {
            if (animated) {
                old.isIdentity = true
                old.destroy(NotchAnimation.duration)
            } else {
                old.destroy()
            }
        }
    }

    Component {
        id: slotComponent
        BlurModifier {
            anchors.centerIn: parent
            width: implicitWidth
            height: implicitHeight
        }
    }

    Connections {
        target: root.notch
        function onContentIDChanged() { root.rebuild(true) }
    }
    Component.onCompleted: rebuild(false)
}
